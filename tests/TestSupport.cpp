/*
 * Implements the test helpers. They cover waits that dispatch JUCE's message queue on the calling
 * thread, temporary folders named per process, a scope that points HOME at such a folder, and
 * builders of byte blocks for tables of inputs. waitFor is the shared loop. deliverPostedMessages
 * and waitPast each wait for a flag that a message or timer they post sets, and pumpMessages only
 * lets time pass while dispatching.
 */
#include "TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace juce
{
// The message loop step of JUCE's Linux message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestrum::test
{
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    // A DISPLAY that is set but empty counts as none.
    return display != nullptr && *display != 0;
}

namespace
{
void dispatchPendingMessages()
{
    // Passing true makes the call return false instead of blocking when the queue is empty, which
    // ends the loop.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace

bool waitFor (const std::function<bool()>& condition, int deadlineMilliseconds)
{
    // A negative deadline counts as 0, so the condition is still checked once after one round of
    // dispatching.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, deadlineMilliseconds);

    for (;;)
    {
        dispatchPendingMessages();

        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }
}

bool deliverPostedMessages (int deadlineMilliseconds)
{
    // Shared with the marker, which may still arrive after a missed deadline.
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    // Posted messages are delivered in order, so once the marker arrives everything posted before
    // it has been handled.
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    return waitFor ([&] { return arrived->load(); }, deadlineMilliseconds);
}

bool waitPast (int milliseconds)
{
    milliseconds = juce::jmax (0, milliseconds);
    // The signed difference in the check below stays correct even if the 32-bit millisecond
    // counter wraps between now and due.
    const auto due = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    auto fired = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (milliseconds, [fired] { *fired = true; });

    // The clock as well: a timer started while the timer thread waits may fire early.
    return waitFor ([&] { return fired->load() && (int) (juce::Time::getMillisecondCounter() - due) >= 0; },
                    milliseconds + generousDeadlineMs);
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    // The do-while dispatches at least once, even for a zero or negative time.
    do
    {
        dispatchPendingMessages();
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

TemporaryFolder::TemporaryFolder()
    // The process id keeps the names of tests that CTest runs in parallel apart.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("kestrum-test-" + juce::String ((int) getpid()) + "-", "", false))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    // Making the tree writable first lets deleteRecursively remove files that a test marked
    // read-only.
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
}

ScopedTemporaryHome::ScopedTemporaryHome()
{
    // The previous values are saved before anything changes, so the destructor can restore them,
    // or unset HOME if there was none.
    if (const char* home = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = home;
    }

    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
    {
        hadConfigHome = true;
        previousConfigHome = configHome;
    }

    setenv ("HOME", temp.getFolder().getFullPathName().toRawUTF8(), 1);
    // With XDG_CONFIG_HOME unset, the application data folder follows the new HOME.
    unsetenv ("XDG_CONFIG_HOME");
    getApplicationDataFolder().createDirectory();
}

ScopedTemporaryHome::~ScopedTemporaryHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    // A config home that was unset before stays unset.
    if (hadConfigHome)
        setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
}

juce::File ScopedTemporaryHome::getApplicationDataFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
std::vector<NamedBytes> textsFoundByAttack()
{
    const auto strayQuote = "<Kestrum><Program \"" + juce::String::repeatedString ("<b>", 10000);
    // Each block's length counts only the bytes before the literal's closing zero: 25 for the
    // processing-instruction text and 4 for the cut one.
    return {
        { "stray quote before deep nesting", juce::MemoryBlock (strayQuote.toRawUTF8(), strayQuote.getNumBytesAsUTF8()) },
        { "processing instruction after text", juce::MemoryBlock ("<Kestrum><?x?>x</Kestrum>", 25) },
        { "cut inside a UTF-8 sequence", juce::MemoryBlock ("<K>\xc5", 4) },
    };
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1); // little-endian: the low byte
    return block;
}

juce::MemoryBlock operator+ (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    a.append (b.getData(), b.getSize());
    return a;
}

juce::MemoryBlock stateBlobOf (const juce::MemoryBlock& text)
{
    juce::MemoryOutputStream blob;
    // JUCE's stream writes both ints little-endian: first the magic number, then the text's byte
    // count, which leaves out the zero byte written after the text.
    blob.writeInt (0x21324356);
    blob.writeInt ((int) text.getSize());
    blob << text;
    blob.writeByte (0);
    return blob.getMemoryBlock();
}
} // namespace kestrum::test
