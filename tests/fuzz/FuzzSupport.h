#pragma once

// Shared set-up of the libFuzzer harnesses: a JUCE environment like the unit
// tests' (message manager, no application object) and a fresh home folder, so
// the settings folder the processor and the bank use is a temporary one.

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/SettingsFile.h"

#include <cstdio>
#include <cstdlib>

namespace kestrum::fuzz
{
inline juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}

/** Called once from LLVMFuzzerInitialize (the objects a harness keeps are
    made there too, and deliberately never deleted): a temporary home (below /dev/shm when
    it exists, to keep file writes off the disk) and JUCE's message manager.
    Returns the application-data folder inside the new home. */
inline juce::File initialiseEnvironment()
{
    const juce::File shm ("/dev/shm");
    const auto parent = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto home = parent.getNonexistentChildFile ("kestrum-fuzz-home", {}, false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    // Never shut down: libFuzzer leaves through exit(), and objects the harnesses
    // keep (components, processors) must not outlive JUCE's shutdown.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    static auto* const initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);

    const auto applicationData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    applicationData.createDirectory();
    return applicationData;
}

/** Saves the settings and reads the file again with the same check: every key
    and value must come back as it was, in its place. A difference stops the
    run as a crash, with what differed. */
inline void expectSavedAsRead (SettingsFile& settings, const SettingsFile::ValueCheck& check)
{
    const auto read = settings.getAllProperties();

    if (! settings.save())
        return;

    SettingsFile again (settings.getFile(), -1, check);
    const auto& reread = again.getAllProperties();

    if (reread.getAllKeys() == read.getAllKeys() && reread.getAllValues() == read.getAllValues())
        return;

    std::fprintf (stderr, "Saved settings read back otherwise: %d keys read, %d read back\n", read.size(), reread.size());

    for (int i = 0; i < juce::jmax (read.size(), reread.size()); ++i)
    {
        const auto describe = [i] (const juce::StringPairArray& pairs)
        {
            return "[" + pairs.getAllKeys()[i].substring (0, 100) + "]=[" + pairs.getAllValues()[i].substring (0, 200) + "]";
        };

        std::fprintf (stderr, "  %s  /  %s\n", describe (read).toRawUTF8(), describe (reread).toRawUTF8());
    }

    std::abort();
}
} // namespace kestrum::fuzz
