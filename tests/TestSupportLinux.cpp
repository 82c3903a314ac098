// The part of TestSupport that moves the user's home, which only the Linux
// tests do (JUCE's userApplicationDataDirectory is ~/.config there). The
// Windows build's host test compiles TestSupport.cpp without it.

#include "TestSupport.h"

#include <cstdlib>

namespace kestrum::test
{
ScopedTemporaryHome::ScopedTemporaryHome()
{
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
    unsetenv ("XDG_CONFIG_HOME");
    getApplicationDataFolder().createDirectory();
}

ScopedTemporaryHome::~ScopedTemporaryHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    if (hadConfigHome)
        setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
}

juce::File ScopedTemporaryHome::getApplicationDataFolder() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace kestrum::test
