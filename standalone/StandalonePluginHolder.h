#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/DeviceFormat.h"

#include <array>
#include <atomic>
#include <memory>

namespace QorStandalone
{
/** Turns the processor into a running program: creates and owns the processor,
    the audio device manager and the processor player, connects them, restores
    and saves the device setup ("audioSetup", "shouldMuteInput") and the
    processor state ("filterState") in the application's settings, and is the
    audio callback of the device.

    Owned by the main window (StandaloneFilterWindow), which deletes its content
    (and with it the editor and every settings panel) before the holder.

    Threads: everything runs on the message thread except audioDeviceIOCallback-
    WithContext, audioDeviceAboutToStart and audioDeviceStopped, which run on the
    device's thread. muteInput is the only value both threads touch; it is
    atomic. MIDI arrives on the MIDI input threads and waits in the player's
    collector until the next block. The audio callback neither allocates nor
    locks beyond the player's own callback lock.

    The player always sees the configured number of outputs (DeviceFormat):
    outputs the device lacks at the moment are rendered into spare buffers and
    dropped, outputs it has beyond them stay silent. So the processor is never
    asked for a channel layout it cannot take, even while JACK is still
    connecting its ports. */
class StandalonePluginHolder : public juce::AudioIODeviceCallback,
                               private juce::Timer,
                               private juce::Value::Listener
{
public:
    /** One channel configuration of the program. */
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    class SettingsComponent;

    /** settingsToUse is not owned and may be null (then nothing is read or saved). */
    StandalonePluginHolder (juce::PropertySet* settingsToUse,
                            const juce::String& preferredDefaultDeviceName,
                            const juce::Array<PluginInOuts>& channels);
    ~StandalonePluginHolder() override;

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Creates the processor for the standalone wrapper (a previous one is deleted). */
    virtual void createPlugin();
    /** Detaches and deletes the processor; its destructor saves pending global settings. */
    virtual void deletePlugin();

    /** Connects the device and the processor: audio callback, MIDI callback,
        device setup from the settings, processor state from the settings, then
        the processor goes to the player. */
    void init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    void reloadAudioDeviceState (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    void saveAudioDeviceState();
    /** Stores the processor state as "filterState" (JUCE's base64 form). */
    void savePluginState();
    /** Restores the processor state from "filterState"; nothing when absent or not decodable. */
    void reloadPluginState();

    /** True when the text is a state in JUCE's base64 form exactly as
        MemoryBlock::toBase64Encoding writes it: the size in decimal (1 to
        2^31 - 1, digits only), ".", then as many characters of JUCE's base64
        alphabet as that size takes. MemoryBlock::fromBase64Encoding takes any
        size as it is (a negative one as a huge one) and allocates it. */
    static bool isStoredStateText (const juce::String& text);

    /** Decodes a state stored by savePluginState; false, with an empty block,
        when the text is not such a state. */
    static bool decodeStoredState (const juce::String& text, juce::MemoryBlock& state);

    /** Whether a value read from the settings file can be used: "audioSetup"
        only when empty or XML that SettingsFile::parseValue reads, "filterState" only when
        empty or a stored state; everything else is read as it is. The
        application's settings file leaves other values out (SettingsFile). */
    static bool isUsableSetting (const juce::String& key, const juce::String& value);

    void startPlaying();
    /** Detaches the processor from the player (under the player's lock); the device delivers silence. */
    void stopPlaying();

    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    /** A new device-settings panel for this holder's device manager; the caller owns it. */
    std::unique_ptr<SettingsComponent> createSettingsComponent();
    /** A modal dialog around a new panel, which deletes itself when closed. */
    void showAudioSettingsDialog();

    /** The holder of the main window when the process runs as the standalone
        application; null otherwise (in the plug-in, or before the window exists). */
    static StandalonePluginHolder* getInstance();

    juce::Value& getMuteInputValue() noexcept { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const noexcept { return processorHasPotentialFeedbackLoop; }

    //==============================================================================
    juce::PropertySet* settings = nullptr;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfiguration;

    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> emptyBuffer;
    bool autoOpenMidiDevices = false;

private:
    void timerCallback() override;
    void valueChanged (juce::Value& value) override;

    /** The maxima of a settings panel: the first configuration entry's channel counts. */
    void getConfiguredChannelMaxima (int& maxInputs, int& maxOutputs) const;

    static constexpr int maxPlayerOutputs = 32;
    DeviceFormat playerFormat;
    int playerOutputs = 0;
    juce::AudioBuffer<float> spareOutputs;
    std::array<float*, maxPlayerOutputs> outputPointers {};

    juce::Array<juce::MidiDeviceInfo> lastMidiDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};
} // namespace QorStandalone
