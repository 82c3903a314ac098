#pragma once

#include <juce_core/juce_core.h>

/** The folder shared by every instance of both deliverables for the global
    settings, the program bank and its backup, and the crash log: the user's
    application-data folder, then the maker's folder, then the product's
    (~/.config/Qorvane/Kestrum on Linux). Not created here. */
juce::File getSettingsFolder();
