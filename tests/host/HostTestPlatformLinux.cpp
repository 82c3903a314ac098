#include "HostTestPlatform.h"

#include <cstdlib>

// JUCE's user application-data folder on Linux is ~/.config: a fresh HOME moves it.
juce::File useFreshSettingsHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("kestrum-host-", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}

juce::File getPluginFileOfBundle (const juce::File& bundle)
{
    return bundle;
}
