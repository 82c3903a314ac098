#include "TestSupport.h"

#include <cstdlib>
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
    return display != nullptr && *display != 0;
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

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
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
}
} // namespace kestrum::test
