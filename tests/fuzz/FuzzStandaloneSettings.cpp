// The standalone program's settings file, whatever its bytes, in each of its
// forms, read as the program reads it (SettingsFile with the holder's check of
// each value, then the device setup, the state and the window's place), then
// saved and read again: what was read must read back the same.
// The first byte chooses the form: when it is odd, the rest is the content of
// JUCE's compressed form (the binary form after its mark), compressed here, so
// that the fuzzer works on what lies inside the stream; otherwise the rest is
// the file as it is (XML, the binary form, or anything).

#include "FuzzSupport.h"
#include "core/SettingsFile.h"
#include "standalone/StandalonePluginHolder.h"

#include <cstdint>

namespace
{
juce::File file;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto folder = kestrum::fuzz::initialiseEnvironment().getChildFile ("Kestrum");
    folder.createDirectory();
    file = folder.getChildFile ("Kestrum.settings");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    if ((data[0] & 1) != 0)
    {
        juce::MemoryOutputStream compressed;
        compressed.writeInt ((int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));
        {
            juce::GZIPCompressorOutputStream zipped (compressed, 1);
            zipped.write (data + 1, size - 1);
        }
        file.replaceWithData (compressed.getData(), compressed.getDataSize());
    }
    else
    {
        file.replaceWithData (data + 1, size - 1);
    }

    const auto check = &QorStandalone::StandalonePluginHolder::isUsableSetting;
    juce::File keptAside;
    {
        SettingsFile settings (file, -1, check);
        keptAside = settings.getKeptAsideFile();

        SettingsFile::parseValue (settings.getValue ("audioSetup"));
        juce::MemoryBlock state;
        QorStandalone::StandalonePluginHolder::decodeStoredState (settings.getValue ("filterState"), state);
        settings.getBoolValue ("shouldMuteInput", true);
        settings.getIntValue ("windowX", -100);
        settings.getIntValue ("windowY", -100);

        kestrum::fuzz::expectSavedAsRead (settings, check);
    }

    keptAside.deleteFile();
    return 0;
}
