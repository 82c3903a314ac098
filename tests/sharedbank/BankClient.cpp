// One instance of the instrument in a process of its own, for the tests of a
// bank shared by several processes (tests/SharedBankProcessesTest.cpp and the
// Windows test under Wine). It makes the real processor on the settings folder
// of the user it runs as (HOME on Linux, the Wine prefix's application-data
// folder under Wine) and uses its bank as the editor does.
//
// Usage: KestrumBankClient <go-file or -> <command> [arguments]
//   start                  make the processor when the go file appears
//   store <prefix> <count> make the processor, then when the go file appears
//                          store <count> programs named <prefix>-1, -2, ... one
//                          after the other, each selected afterwards as the
//                          editor selects a stored program
//   hold                   make the processor, take the folder's bank lock,
//                          create the file "<go-file>.held" and wait to be killed
//
// It prints one line per fact, for the test to read:
//   bank <path of the bank file>
//   stored <name> <index>        (index -1: the store failed)
//   program <name>               (the instance's list once the command is done, in order)
//   done
// The go file lets a test start many clients and then release them together:
// each client that waits for it first creates "<go-file>.ready-<unique>". "-"
// starts at once.

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PluginProjectAudioProcessor.h"
#include "core/ProgramBank.h"
#include "core/SharedFileLock.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

namespace
{
void say (const juce::String& line)
{
    std::cout << line.toStdString() << std::endl;
}

/** Says it is ready (a file "<go-file>.ready-<unique>" beside the go file),
    then waits for the go file; false when it has not appeared within a minute. */
bool waitForGo (const juce::String& goPath)
{
    if (goPath == "-")
        return true;

    const juce::File go (goPath);
    go.getSiblingFile (go.getFileName() + ".ready-" + juce::Uuid().toString()).create();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (! go.exists())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

void listPrograms (PluginProjectAudioProcessor& processor)
{
    for (const auto& program : processor.getProgramBank().getPrograms())
        say ("program " + program.name);
}

int run (const juce::StringArray& args)
{
    if (args.size() < 2)
    {
        std::cerr << "usage: KestrumBankClient <go-file or -> start | store <prefix> <count> | hold" << std::endl;
        return 2;
    }

    const auto goPath = args[0];
    const auto command = args[1];

    if (command == "start")
    {
        if (! waitForGo (goPath))
            return 3;

        PluginProjectAudioProcessor processor;
        say ("bank " + processor.getProgramBank().getBankFile().getFullPathName());
        listPrograms (processor);
        say ("done");
        return 0;
    }

    if (command == "store" && args.size() == 4)
    {
        PluginProjectAudioProcessor processor;
        say ("bank " + processor.getProgramBank().getBankFile().getFullPathName());

        if (! waitForGo (goPath))
            return 3;

        const auto count = args[3].getIntValue();

        for (int i = 1; i <= count; ++i)
        {
            const auto name = args[2] + "-" + juce::String (i);

            // A value of its own, so every stored program differs.
            processor.getParameters()[0]->setValueNotifyingHost ((float) i / (float) (count + 1));
            const auto index = processor.getProgramBank().saveProgram (name);
            say ("stored " + name + " " + juce::String (index));

            if (index >= 0)
                processor.setCurrentProgram (index);
        }

        listPrograms (processor);
        say ("done");
        return 0;
    }

    if (command == "hold" && goPath != "-")
    {
        PluginProjectAudioProcessor processor;
        SharedFileLock lock (processor.getProgramBank().getLockFile());

        if (! lock.enter (ProgramBank::lockTimeoutMilliseconds))
            return 4;

        say ("bank " + processor.getProgramBank().getBankFile().getFullPathName());
        juce::File (goPath + ".held").create();

        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
    }

    std::cerr << "unknown command" << std::endl;
    return 2;
}

juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // A JUCE environment like the tests' own (tests/TestMain.cpp).
    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    const juce::ScopedJuceInitialiser_GUI juce;
    return run (args);
}
