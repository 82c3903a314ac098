#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "core/RelaxedAtomic.h"

#include <memory>

class ProgramBank;
class SettingsFile;
class OrganSynth;
class StereoDelay;
class TankReverb;
class OutputStage;

/** The instrument as JUCE sees it: the one audio processor of the plug-in and
    the standalone application. It owns the 33 parameters, the sound chain
    (organ, delay, reverb, output stage), the program bank and the global
    settings, renders audio from MIDI, and tells its editor about every change
    through action messages ("UpdateParameter=<row>", "ProgramChanged"). */
class PluginProjectAudioProcessor : public juce::AudioProcessor,
                                    public juce::ActionBroadcaster,
                                    public juce::AudioProcessorParameter::Listener
{
public:
    PluginProjectAudioProcessor();
    ~PluginProjectAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Builds a new sound chain for the sample rate and the current tuning. */
    void prepareProcessing (float sampleRate);

    /** The text stored under key, or defaultValue when none (or an empty one) is stored. */
    juce::String getGlobalSetting (const juce::String& key, const juce::String& defaultValue);
    /** Reloads the global-settings file and applies its four settings. */
    void loadGlobalSettings();
    /** Stores a global setting and applies it at once. */
    void setGlobalSetting (const juce::String& key, const juce::String& value);

    ProgramBank& getProgramBank() noexcept { return *programBank; }
    /** The output level for the editor's meter and logo (0 before any sound). */
    float getMeterLevelForUi() const noexcept;
    const juce::String& getSettingsFolder() const noexcept { return settingsFolder; }

    int getMidiChannel() const noexcept { return midiChannel; }
    bool getReceiveProgramChange() const noexcept { return receiveProgramChange; }
    bool getReceiveControlChange() const noexcept { return receiveControlChange; }
    float getTuningHz() const noexcept { return tuningHz; }

    /** The chain's objects, for tests and the editor's meter; null before the first prepareProcessing. */
    OrganSynth* getSynth() const noexcept { return synth.get(); }
    StereoDelay* getDelay() const noexcept { return delay.get(); }
    TankReverb* getReverb() const noexcept { return reverb.get(); }
    OutputStage* getOutputStage() const noexcept { return outputStage.get(); }

    /** The integer value of a text: leading decimal digits after optional
        white space and sign; 0 when there are none. */
    static int integerValueOf (const juce::String& text);
    /** A4 in Hz for a "GlobalTuning" item text, 430 to 450. */
    static float tuningFromSetting (const juce::String& text);

    /** The longest value read from the global-settings file: the settings are
        short numbers, and every lookup and save handles each value again. */
    static constexpr int maxGlobalSettingLength = 256;

    /** Whether a value read from the global-settings file is used: one no
        longer than maxGlobalSettingLength. The file leaves other values out
        and keeps a copy of itself aside (SettingsFile). */
    static bool isUsableGlobalSetting (const juce::String& key, const juce::String& value);

private:
    void handleMidiEvent (const juce::MidiMessageMetadata& event);

    static constexpr int renderChunkSize = 256;

    std::unique_ptr<ProgramBank> programBank;
    std::unique_ptr<OrganSynth> synth;
    std::unique_ptr<StereoDelay> delay;
    std::unique_ptr<TankReverb> reverb;
    std::unique_ptr<OutputStage> outputStage;
    juce::String settingsFolder;
    std::unique_ptr<SettingsFile> globalSettings;
    // Global settings: written on the message thread, read by processBlock.
    RelaxedAtomic<bool> receiveProgramChange = true;
    RelaxedAtomic<bool> receiveControlChange = true;
    RelaxedAtomic<int> midiChannel = 17;
    RelaxedAtomic<float> tuningHz = 440.0f;
    float scratchLeft[renderChunkSize] = {};
    float scratchRight[renderChunkSize] = {};
    // The output level after the last block: the editor's timer reads it here,
    // never through the output stage, which prepareToPlay may replace meanwhile.
    RelaxedAtomic<float> meterLevelForUi = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};
