/*
 * Runs the instrument: it builds the parameters from the table, reads the global settings, builds
 * the sound chain and then the program bank, whose first program pushes values through the
 * parameters. Each parameter change arrives in parameterValueChanged, is held to 0..1, announced
 * to the editor and routed by id to the organ, output stage, delay or reverb. The audio thread
 * handles a block's MIDI first, then renders in chunks of 256 samples. Changing the tuning
 * rebuilds the chain and re-sends every value.
 */
#include "PluginProjectAudioProcessor.h"

#include "core/CrashLog.h"
#include "editor/PluginProjectAudioProcessorEditor.h"
#include "core/OrganSynth.h"
#include "core/OutputStage.h"
#include "core/ParameterSpec.h"
#include "core/ProgramBank.h"
#include "core/SettingsFile.h"
#include "core/SettingsFolder.h"
#include "core/StereoDelay.h"
#include "core/TankReverb.h"
#include "core/XmlInputGuard.h"

#include <cmath>

namespace
{
// Names the global-settings file and, with spaces turned into hyphens, the program bank.
const char* const kProductName = "Kestrum";

std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter> makeParameter (const ParameterSpec& spec)
{
    // With every table row spanning 0..1 and no cmb ids, only btn_VIB is discrete here: range 0..1
    // in steps of 1, a two-state switch; the others move in steps of 0.001.
    const bool discrete = spec.id.startsWith ("cmb") || spec.id.startsWith ("btn") || spec.maxValue > 1.0f;
    const juce::NormalisableRange<float> range = discrete ? juce::NormalisableRange<float> (0.0f, spec.maxValue, 1.0f, 1.0f)
                                                          : juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f);

    return std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { spec.id, 0 }, spec.name, juce::String(), range, spec.defaultValue, nullptr, nullptr, false,
        true, discrete);
}
} // namespace

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    installCrashHandlerFor (wrapperType);

    settingsFolder = ::getSettingsFolder().getFullPathName() + juce::File::getSeparatorString();

    // Saved 3 s after the last change; the first save writes the file (and
    // the folder) at once. A file that cannot be read, or a value longer than
    // any setting, is kept aside (SettingsFile).
    const auto globalsFile = juce::File (settingsFolder).getChildFile (juce::String (kProductName) + ".globals");
    globalSettings = std::make_unique<SettingsFile> (globalsFile, 3000, &isUsableGlobalSetting);
    globalSettings->save();

    // Created in table order, so a parameter's index equals its row, which parameterValueChanged
    // and the bank's row lookup rely on. This object listens to each one before the processor
    // takes ownership.
    for (const auto& spec : kParameterSpecs)
    {
        auto parameter = makeParameter (spec);
        parameter->addListener (this);
        addParameter (parameter.release());
    }

    // Settings come first so the chain is built with the stored tuning, and the chain must exist
    // before the bank loads program 0: its values arrive through parameterValueChanged, which
    // ignores everything while there is no synth.
    loadGlobalSettings();
    prepareProcessing (44100.0f);

    programBank = std::make_unique<ProgramBank> (juce::File (settingsFolder), ProgramBank::bankNameForProduct (kProductName),
                                                 getParameters());
    programBank->loadProgram (0);
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor()
{
    globalSettings->saveIfNeeded();

    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

const juce::String PluginProjectAudioProcessor::getName() const
{
    return kProductName;
}

void PluginProjectAudioProcessor::prepareProcessing (float sampleRate)
{
    // Each object is complete before it replaces its predecessor; the swap
    // happens under the callback lock so no block runs on a freed object, and
    // the old objects are freed after the lock is released.
    auto newSynth = std::make_unique<OrganSynth> (sampleRate, tuningHz);
    auto newDelay = std::make_unique<StereoDelay> (sampleRate);
    auto newReverb = std::make_unique<TankReverb> (sampleRate);
    auto newOutputStage = std::make_unique<OutputStage> (sampleRate);

    {
        const juce::ScopedLock lock (getCallbackLock());
        std::swap (synth, newSynth);
        std::swap (delay, newDelay);
        std::swap (reverb, newReverb);
        std::swap (outputStage, newOutputStage);
    }
}

// The new objects start from their own state, so each parameter's current value is set again and
// sent to the listeners, routing it through parameterValueChanged into the chain. The block size
// is not used.
void PluginProjectAudioProcessor::prepareToPlay (double sampleRate, int)
{
    prepareProcessing ((float) sampleRate);

    for (auto* parameter : getParameters())
    {
        const float value = parameter->getValue();
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
    }
}

void PluginProjectAudioProcessor::releaseResources()
{
    if (synth != nullptr)
        synth->getEngine().reset();
    if (delay != nullptr)
        delay->clear();
    if (reverb != nullptr)
        reverb->clear();
}

bool PluginProjectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Stereo out; the input, which the instrument never reads, may be off or stereo.
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (input.isDisabled() || input == juce::AudioChannelSet::stereo());
}

void PluginProjectAudioProcessor::handleMidiEvent (const juce::MidiMessageMetadata& event)
{
    const juce::uint8* data = event.data;
    const int size = event.numBytes;

    if (size < 1)
        return;

    // Missing data bytes of a short message read as 0.
    const int status = data[0];
    const int data1 = size > 1 ? data[1] : 0;
    const int data2 = size > 2 ? data[2] : 0;
    // Status bytes from 0xF0 up carry no channel and read as 0; the others give 1..16, so 0x93 is
    // channel 4.
    const int channel = status >= 0xF0 ? 0 : (status & 0x0F) + 1;
    const int type = status & 0xF0;

    // A setting of 17 or more accepts every channel; below that only the matching channel passes,
    // and system messages pass only when the setting is 0.
    if (midiChannel < 17 && channel != midiChannel)
        return;

    if (type == 0x90 && data2 != 0)
    {
        // Only notes 36 to 96 start sound, while note-offs pass for any note number; a note-on
        // with velocity 0 counts as a note-off.
        if (data1 >= 36 && data1 <= 96)
            synth->getEngine().noteOn (data1);
    }
    else if (type == 0x80 || (type == 0x90 && data2 == 0))
    {
        synth->getEngine().noteOff (data1, data2);
    }
    else if (type == 0xB0 && data1 != 1 && data1 != 64 && receiveControlChange)
    {
        for (const auto& spec : kParameterSpecs)
            if (spec.midiCC == data1)
                if (auto* parameter = getParameters()[findParameterIndex (spec.id)])
                    parameter->setValueNotifyingHost ((float) data2 / 127.0f);
    }
    else if (receiveProgramChange && type == 0xC0)
    {
        // Program numbers at or above the bank's count are ignored.
        if (data1 < programBank->getNumPrograms())
            setCurrentProgram (data1);
    }
}

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // Before any chain exists the host's buffer is left as it came.
    if (synth == nullptr)
        return;

    buffer.clear();

    // Every event of the block is applied before rendering, so all of them act at the block's
    // start whatever their sample position.
    for (const auto event : midiMessages)
        handleMidiEvent (event);

    // The chain renders into the processor's own stereo scratch in chunks, so
    // a buffer with fewer than two channels gets only the channels it has and
    // one with more keeps the others silent.
    auto& engine = synth->getEngine();
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (2, buffer.getNumChannels());

    // A 600-sample block renders as chunks of 256, 256 and 88.
    for (int start = 0; start < numSamples; start += renderChunkSize)
    {
        const int n = juce::jmin (renderChunkSize, numSamples - start);
        // The organ fills only scratchLeft; the delay receives it as its first two arguments along
        // with scratchRight, and from there the pair runs through reverb and output stage.
        engine.renderBlock (scratchLeft, n);
        delay->processBlock (scratchLeft, scratchLeft, scratchRight, n);
        reverb->processBlock (scratchLeft, scratchRight, n);
        outputStage->processBlock (scratchLeft, scratchRight, n);

        if (numChannels > 0)
            buffer.copyFrom (0, start, scratchLeft, n);
        if (numChannels > 1)
            buffer.copyFrom (1, start, scratchRight, n);
    }

    meterLevelForUi = outputStage->getMeterLevelForUi();
}

double PluginProjectAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool PluginProjectAudioProcessor::acceptsMidi() const
{
    return true;
}

bool PluginProjectAudioProcessor::producesMidi() const
{
    return false;
}

bool PluginProjectAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* PluginProjectAudioProcessor::createEditor()
{
    // Only the newest editor hears the processor's messages.
    auto* editor = new PluginProjectAudioProcessorEditor (*this);
    removeAllActionListeners();
    addActionListener (editor);
    return editor;
}

bool PluginProjectAudioProcessor::hasEditor() const
{
    return true;
}

int PluginProjectAudioProcessor::getNumPrograms()
{
    // Under the VST3 wrapper the host sees one program; elsewhere the bank's count, or 0 without a
    // bank.
    if (wrapperType == wrapperType_VST3)
        return 1;

    return programBank != nullptr ? programBank->getNumPrograms() : 0;
}

int PluginProjectAudioProcessor::getCurrentProgram()
{
    return programBank != nullptr ? programBank->getCurrentProgramIndex() : -1;
}

void PluginProjectAudioProcessor::setCurrentProgram (int index)
{
    programBank->loadProgram (index);
    sendActionMessage ("ProgramChanged");
    updateHostDisplay();
}

const juce::String PluginProjectAudioProcessor::getProgramName (int index)
{
    // The bank answers an index past the end with "Empty Program", a negative one with empty text,
    // and any index of an empty bank with "PROGRAMS NOT LOADED!".
    return programBank->getProgramName (index);
}

void PluginProjectAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    programBank->setProgramAttribute (index, "Name", newName);
}

void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = XmlInputGuard::parse (programBank->getStateAsXml()))
        copyXmlToBinary (*xml, destData);
}

void PluginProjectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's own getXmlFromBinary rules, read by the parser for outside text.
    auto xml = XmlInputGuard::parseStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    if (synth != nullptr)
    {
        programBank->setStateFromXml (xml->toString());
        sendActionMessage ("ProgramChanged");
    }
}

void PluginProjectAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (synth == nullptr || parameterIndex < 0 || parameterIndex >= kNumParameters)
        return;

    // Values from outside (a bank, a state, a host) never reach the sound raw.
    if (! std::isfinite (newValue))
        return;
    // Example: 1.2 becomes 1.0 and -0.1 becomes 0.0; not-a-number and infinite values were already
    // dropped.
    newValue = juce::jlimit (0.0f, 1.0f, newValue);

    const auto& id = kParameterSpecs[(size_t) parameterIndex].id;
    sendActionMessage ("UpdateParameter=" + juce::String (parameterIndex));

    // The engine takes the ids of its controls; the volume, delay and reverb
    // ids go to their objects (every id belongs to at most one of them).
    if (! synth->setParameter (id, newValue))
        if (! outputStage->setParameter (id, newValue))
            if (! delay->setParameter (id, newValue))
                reverb->setParameter (id, newValue);
}

void PluginProjectAudioProcessor::parameterGestureChanged (int, bool) {}

float PluginProjectAudioProcessor::getMeterLevelForUi() const noexcept
{
    return meterLevelForUi;
}

int PluginProjectAudioProcessor::integerValueOf (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;
    while (p.isDigit())
    {
        // Once the running value passes the int maximum it is held at maximum + 1, so no count of
        // digits overflows the 64-bit sum; after the sign, "-2147483648" gives exactly the int
        // minimum and "99999999999" the int maximum.
        value = value * 10 + (juce::int64) (*p - '0');
        if (value > std::numeric_limits<int>::max())
            value = (juce::int64) std::numeric_limits<int>::max() + 1;
        ++p;
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}

float PluginProjectAudioProcessor::tuningFromSetting (const juce::String& text)
{
    // The item text n gives 429 + n Hz: "11" (the default) gives 440, "1" gives 430 and "21" gives
    // 450; anything outside is held to 430..450, and text without digits reads as 0, giving 430.
    const float hz = ((float) integerValueOf (text) + 430.0f) - 1.0f;
    return juce::jlimit (430.0f, 450.0f, hz);
}

bool PluginProjectAudioProcessor::isUsableGlobalSetting (const juce::String&, const juce::String& value)
{
    return value.length() <= maxGlobalSettingLength;
}

juce::String PluginProjectAudioProcessor::getGlobalSetting (const juce::String& key, const juce::String& defaultValue)
{
    const auto stored = globalSettings->getValue (key);
    return stored.isNotEmpty() ? stored : defaultValue;
}

void PluginProjectAudioProcessor::loadGlobalSettings()
{
    globalSettings->reload();
    midiChannel = integerValueOf (getGlobalSetting ("MidiChannel", "17"));
    // The two flags are on only for exactly "1"; the defaults give all channels, both kinds of
    // message on and 440 Hz.
    receiveProgramChange = getGlobalSetting ("ReceiveMidiPC", "1") == "1";
    receiveControlChange = getGlobalSetting ("ReceiveMidiCC", "1") == "1";
    tuningHz = tuningFromSetting (getGlobalSetting ("GlobalTuning", "11"));
}

void PluginProjectAudioProcessor::setGlobalSetting (const juce::String& key, const juce::String& value)
{
    // An empty key is neither stored nor applied; keys other than the four below are stored but
    // change nothing now.
    if (key.isEmpty())
        return;

    globalSettings->setValue (key, value);

    // A tuning change rebuilds the whole chain and re-sends every parameter, all under the
    // callback lock so no block runs in between; JUCE's critical section is re-entrant, so
    // prepareProcessing can take it again.
    if (key == "GlobalTuning")
    {
        tuningHz = tuningFromSetting (value);
        const juce::ScopedLock lock (getCallbackLock());
        prepareToPlay (getSampleRate(), getBlockSize());
    }
    else if (key == "MidiChannel")
        midiChannel = integerValueOf (value);
    else if (key == "ReceiveMidiPC")
        receiveProgramChange = value == "1";
    else if (key == "ReceiveMidiCC")
        receiveControlChange = value == "1";
}
