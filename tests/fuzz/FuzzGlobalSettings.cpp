// A global-settings file, whatever its bytes, read the way the processor reads
// it: made safe, then read by juce::PropertiesFile, then its four settings.

#include "FuzzSupport.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/XmlInputGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

namespace
{
juce::File file;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    file = kestrum::fuzz::initialiseEnvironment().getChildFile ("Kestrum.globals");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    file.replaceWithData (data, size);
    XmlInputGuard::prepareSettingsFile (file);

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    options.ignoreCaseOfKeyNames = false;
    juce::PropertiesFile settings (file, options);

    PluginProjectAudioProcessor::integerValueOf (settings.getValue ("MidiChannel", "17"));
    PluginProjectAudioProcessor::tuningFromSetting (settings.getValue ("GlobalTuning", "11"));
    settings.getValue ("ReceiveMidiPC");
    settings.getValue ("ReceiveMidiCC");
    return 0;
}
