#pragma once

// Helpers shared by the standalone application's tests: a settings file in a
// temporary home, and waiting on the message thread for the audio thread.

#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/SettingsFile.h"
#include "standalone/StandalonePluginHolder.h"

namespace kestrum::test
{
/** A temporary home (so the processor's own files stay out of the user's) and
    a settings file in it, standing for the application's settings. */
struct StandaloneSettings
{
    StandaloneSettings()
    {
        reopen();
    }

    /** Writes pending changes and reads the file again, as the next start would. */
    void reopen()
    {
        if (properties != nullptr)
            properties->saveIfNeeded();

        properties = nullptr;
        properties = std::make_unique<SettingsFile> (file(), -1);
    }

    juce::File file() const { return home.getHome().getChildFile ("Kestrum.settings"); }

    ScopedTemporaryHome home;
    std::unique_ptr<SettingsFile> properties;
};

/** The program's fixed channel configuration: 0 inputs, 2 outputs. */
inline juce::Array<QorStandalone::StandalonePluginHolder::PluginInOuts> stereoOutOnly()
{
    juce::Array<QorStandalone::StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({ 0, 2 });
    return channels;
}

/** A configuration with audio inputs and outputs (which the program never
    uses), and the JACK setup that gives it two of each. */
inline juce::Array<QorStandalone::StandalonePluginHolder::PluginInOuts> stereoInAndOut()
{
    juce::Array<QorStandalone::StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({ 2, 2 });
    return channels;
}

inline const char* const jackStereoInAndOutSetup =
    "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\" "
    "audioDeviceInChans=\"11\" audioDeviceOutChans=\"11\"/>";

/** Waits until the device has its two outputs connected. JACK connects the
    ports after the device opened and tells of each connection later, restarting
    the device (which drops MIDI waiting for it) each time; on a loaded machine
    that takes a while. */
inline bool waitForTwoConnectedOutputs (juce::AudioDeviceManager& manager)
{
    return waitFor ([&] {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->getActiveOutputChannels().countNumberOfSetBits() == 2;
    });
}

inline PluginProjectAudioProcessor& organOf (QorStandalone::StandalonePluginHolder& holder)
{
    return *dynamic_cast<PluginProjectAudioProcessor*> (holder.processor.get());
}

/** True when the run names a JACK server to use (CTest's fixture starts it). */
inline bool jackServerExpected()
{
    return std::getenv ("JACK_DEFAULT_SERVER") != nullptr;
}

/** True when a JACK server answers (the tests' fixture starts one). */
inline bool jackServerRuns()
{
    juce::AudioDeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    manager.createAudioDeviceTypes (types);

    for (auto* type : types)
    {
        if (type->getTypeName() == "JACK")
        {
            type->scanForDevices();
            return type->getDeviceNames (false).contains ("system");
        }
    }

    return false;
}
/** The JACK device as the device panel stores it. */
inline const char* const jackSystemSetup = "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>";

/** Base of the fixtures that play on the JACK server: skips when the run names
    none, fails when the named one does not answer. Derived SetUps call it first
    and return when it skipped or failed. */
class JackServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! jackServerExpected())
            GTEST_SKIP() << "no JACK server named (CTest starts one and sets JACK_DEFAULT_SERVER)";
        ASSERT_TRUE (jackServerRuns()) << "the JACK server " << std::getenv ("JACK_DEFAULT_SERVER") << " does not answer";
    }

    bool setUpStopped() const { return IsSkipped() || HasFatalFailure(); }
};
} // namespace kestrum::test
