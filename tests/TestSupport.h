#pragma once

// Small helpers shared by the unit tests.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <vector>

namespace kestrum::test
{
/** True when an X display can be opened (tests that show windows need one). */
bool hasDisplay();

/** Runs the message loop of the calling (message) thread for about the given
    number of milliseconds, delivering timers, async updates and posted messages. */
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

/** The text framed as JUCE frames a plug-in state (magic number, length, text,
    closing zero byte), without checking that it is XML. */
juce::MemoryBlock stateBlobOf (const juce::MemoryBlock& text);
} // namespace kestrum::test
