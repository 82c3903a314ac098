/*
 * Builds the folder's path from the user's application-data location, two fixed levels down.
 */
#include "SettingsFolder.h"

juce::File getSettingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Qorvane")
        .getChildFile ("Kestrum");
}
