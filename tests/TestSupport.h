#pragma once

// Small helpers shared by the unit tests.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace kestrum::test
{
/** True when an X display can be opened (tests that show windows need one). */
bool hasDisplay();

/** The longest a test waits for something it expects to happen: a frame drawn,
    a port connected, a file written, a window shown. Generous, because a loaded
    2-core machine may take seconds where an idle one takes milliseconds; a test
    that passes returns as soon as the thing happened. */
constexpr int generousDeadlineMs = 30000;

/** Runs the message loop of the calling (message) thread until the condition
    holds or the deadline passes; returns whether the condition held. Tests wait
    with this for what they need instead of for a fixed time. */
bool waitFor (const std::function<bool()>& condition, int deadlineMilliseconds = generousDeadlineMs);

/** Delivers every message posted to the message thread so far (async updates,
    action and command messages, callAsync): a marker posted behind them has
    arrived. What a test checks did not happen has then had its chance. Returns
    false when the marker did not arrive in time. */
bool deliverPostedMessages (int deadlineMilliseconds = generousDeadlineMs);

/** Runs the message loop until a one-shot timer started now with the given delay
    has fired and that time has passed: the timers and delayed steps that fall
    due before then have had their turn, however slow the machine. For checks
    that something did not happen where no event marks the end of the wait (a
    late step of a deleted object, a second run). Returns false when the timer
    did not fire within the delay and a generous deadline. */
bool waitPast (int milliseconds);

/** Runs the message loop of the calling (message) thread for about the given
    number of milliseconds, delivering timers, async updates and posted messages.
    Only for where time itself has to pass (a delay whose length is the point, or
    "nothing happens for a while"); say why where it is used. */
void pumpMessages (int milliseconds);

/** A fresh, empty folder below the system's temporary folder, deleted when the
    object goes out of scope. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
};

/** Points the user's home (and with it JUCE's userApplicationDataDirectory,
    which is ~/.config on Linux) at a temporary folder for its lifetime. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome();
    ~ScopedTemporaryHome();

    juce::File getHome() const { return temp.getFolder(); }
    juce::File getApplicationDataFolder() const;

private:
    TemporaryFolder temp;
    juce::String previousHome;
    juce::String previousConfigHome;
    bool hadHome = false, hadConfigHome = false;
};
/** A named piece of outside input for a table of test cases. */
struct NamedBytes
{
    const char* what;
    juce::MemoryBlock bytes;
};

/** The texts that once crashed, hung or overread a host as a plug-in state or
    a bank file: a stray quote before deep nesting, a processing instruction
    after text, a text cut inside a UTF-8 sequence. */
std::vector<NamedBytes> textsFoundByAttack();

/** The bytes of a text in UTF-8, without a closing zero byte. */
juce::MemoryBlock bytesOf (const juce::String& text);

/** Bytes given one by one (each value's low byte). */
juce::MemoryBlock bytesOf (std::initializer_list<int> values);

/** The bytes of a file; empty when it is missing or cannot be read. */
juce::MemoryBlock bytesOf (const juce::File& file);

/** The bytes of a followed by those of b. */
juce::MemoryBlock operator+ (juce::MemoryBlock a, const juce::MemoryBlock& b);

/** The text framed as JUCE frames a plug-in state (magic number, length, text,
    closing zero byte), without checking that it is XML. */
juce::MemoryBlock stateBlobOf (const juce::MemoryBlock& text);
} // namespace kestrum::test
