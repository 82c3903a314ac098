// A global-settings file, whatever its bytes, read as the processor reads it
// (SettingsFile with the processor's check of each value, then its four
// settings), then saved and read again: what was read must read back the same.

#include "FuzzSupport.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/SettingsFile.h"

#include <cstdint>

namespace
{
juce::File file;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto folder = kestrum::fuzz::initialiseEnvironment().getChildFile ("Qorvane").getChildFile ("Kestrum");
    folder.createDirectory();
    file = folder.getChildFile ("Kestrum.globals");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    file.replaceWithData (data, size);
    juce::File keptAside;
    {
        SettingsFile settings (file, -1, &PluginProjectAudioProcessor::isUsableGlobalSetting);
        keptAside = settings.getKeptAsideFile();

        PluginProjectAudioProcessor::integerValueOf (settings.getValue ("MidiChannel", "17"));
        PluginProjectAudioProcessor::tuningFromSetting (settings.getValue ("GlobalTuning", "11"));
        settings.getValue ("ReceiveMidiPC");
        settings.getValue ("ReceiveMidiCC");

        kestrum::fuzz::expectSavedAsRead (settings, &PluginProjectAudioProcessor::isUsableGlobalSetting);
    }

    keptAside.deleteFile();
    return 0;
}
