#pragma once

#include <juce_core/juce_core.h>

// What differs between the platforms for the VST3 host test: where the plug-in
// under test keeps its settings, and which file JUCE's VST3 hosting opens.
// HostTestPlatformLinux.cpp and HostTestPlatformWindows.cpp, chosen by CMake.

/** Gives this test process a user application-data folder of its own, so the
    plug-in under test keeps its settings, bank and backup away from the user's.
    Called once by the test program's main before JUCE starts. Returns the
    temporary folder to delete at the end, or an invalid File when the platform
    offers no per-process redirection (Windows: the run script gives every
    run a fresh Wine prefix instead). */
juce::File useFreshSettingsHome();

/** The file to hand to JUCE's VST3 hosting for a bundle: the bundle folder on
    Linux, the module inside it on Windows (JUCE 7.0.5 opens the module there). */
juce::File getPluginFileOfBundle (const juce::File& bundle);
