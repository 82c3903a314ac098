#include "HostTestPlatform.h"

// JUCE asks the shell for the roaming application-data folder, which no
// environment variable of the process moves; tools/run-windows-tests.sh runs
// every test program in a Wine prefix of its own.
juce::File useFreshSettingsHome()
{
    return {};
}

juce::File getPluginFileOfBundle (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
}
