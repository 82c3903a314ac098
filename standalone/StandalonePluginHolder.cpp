/*
 * Runs the processor as a program. The constructor creates the processor; init then hooks up the
 * device manager and the player, restores the device setup and the processor state from the
 * settings, and hands the processor to the player. The destructor detaches and deletes the
 * processor, saves the device setup and unhooks the callbacks. Stored values pass through guards
 * before use: XML through SettingsFile::parseValue, and the processor state through
 * isStoredStateText before its base64 is decoded. The audio callback runs on the device thread. It
 * swaps muted input for a silent buffer and maps the device's outputs onto the player's fixed
 * output count, using buffers sized in audioDeviceAboutToStart.
 */
#include "StandalonePluginHolder.h"

#include "core/SettingsFile.h"
#include "standalone/SettingsComponent.h"
#include "standalone/StandaloneFilterWindow.h"

#include <limits>

// The processor factory; createPlugin calls it only while the standalone wrapper type is set.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace QorStandalone
{
StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::Array<PluginInOuts>& channels)
    : settings (settingsToUse),
      channelConfiguration (channels)
{
    shouldMuteInput.addListener (this);
    // Input starts muted; reloadAudioDeviceState replaces this with the stored choice.
    shouldMuteInput = true;

    createPlugin();

    // The first configuration's input count decides whether audio input is opened; with no
    // configuration, the processor's main input bus decides. Example: a configuration of {0, 2}
    // opens no input.
    const auto inChannels = channelConfiguration.size() > 0 ? (int) channelConfiguration[0].numIns
                                                            : processor->getMainBusNumInputChannels();
    init (inChannels > 0, preferredDefaultDeviceName);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    // The MIDI polling timer stops before anything it touches is deleted.
    stopTimer();

    deletePlugin();
    // Saved after the processor is gone, while the device manager still holds the open setup.
    saveAudioDeviceState();

    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);
}

//==============================================================================
void StandalonePluginHolder::createPlugin()
{
    // The wrapper type is set only around the factory call, so later processors do not see it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> newProcessor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The player drops the old processor before it is replaced, so the audio thread never runs a
    // deleted one.
    stopPlaying();
    processor = std::move (newProcessor);
    processor->disableNonMainBuses();
    // A provisional rate and block size; the player prepares the processor for the real device
    // later.
    processor->setRateAndBufferSizeDetails (44100.0, 512);

    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    stopPlaying();
    processor = nullptr;
}

int StandalonePluginHolder::getNumInputChannels() const
{
    if (processor == nullptr)
        return 0;

    // A configuration overrides the processor's bus; with no processor the count is 0.
    return channelConfiguration.size() > 0 ? (int) channelConfiguration[0].numIns
                                           : processor->getMainBusNumInputChannels();
}

int StandalonePluginHolder::getNumOutputChannels() const
{
    if (processor == nullptr)
        return 0;

    return channelConfiguration.size() > 0 ? (int) channelConfiguration[0].numOuts
                                           : processor->getMainBusNumOutputChannels();
}

//==============================================================================
void StandalonePluginHolder::init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    // Registered before the device opens, so the first audioDeviceAboutToStart reaches this
    // holder.
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName);
    // The state is restored before the player gets the processor, so the first block already plays
    // the restored state.
    reloadPluginState();
    startPlaying();

    // Polls for MIDI inputs every 500 ms.
    if (autoOpenMidiDevices)
        startTimer (500);
}

void StandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        // The stored setup is outside input: it goes through the same guard as
        // every other XML text the program reads. A text that is refused or does
        // not parse counts as absent; JUCE ignores any element not named
        // "DEVICESETUP" and opens the default device when the named one fails.
        savedState = SettingsFile::parseValue (settings->getValue ("audioSetup"));

        // The value tells its listeners later, on the message loop; the audio
        // thread must not wait for that to hear the stored choice.
        const auto storedMute = settings->getBoolValue ("shouldMuteInput", true);
        shouldMuteInput.setValue (storedMute);
        muteInput = storedMute;
    }

    // Asks for no inputs unless enableAudioInput is set.
    const auto inputChannels = enableAudioInput ? getNumInputChannels() : 0;
    const auto outputChannels = getNumOutputChannels();

    // true makes JUCE fall back to a default device when the stored one fails to open.
    deviceManager.initialise (inputChannels, outputChannels, savedState.get(), true, preferredDefaultDeviceName, nullptr);

    // A stored setup can name a device that opens but with none of its output
    // channels asked for (a channel mask that is garbage, or from another device):
    // the program would run silent with no sign why. Such a setup counts as a
    // bad one, and the default device is used instead. The mask is read as JUCE
    // reads it; the device's active channels cannot tell, as JACK connects its
    // ports only after the device has opened (on a loaded machine, noticeably later).
    if (savedState != nullptr && outputChannels > 0)
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        juce::BigInteger storedOutputs;
        // A missing attribute reads as "11" in base 2, which is channels 0 and 1.
        storedOutputs.parseString (savedState->getStringAttribute ("audioDeviceOutChans", "11"), 2);

        if (device != nullptr)
            storedOutputs.setRange (device->getOutputChannelNames().size(), juce::jmax (0, storedOutputs.getHighestBit() + 1), false);

        if (device == nullptr || storedOutputs.isZero())
        {
            deviceManager.closeAudioDevice();
            deviceManager.initialise (inputChannels, outputChannels, nullptr, true, preferredDefaultDeviceName, nullptr);
        }
    }
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    const auto xml = deviceManager.createStateXml();
    settings->setValue ("audioSetup", xml.get());
    // The mute choice is stored next to the device setup and read back in reloadAudioDeviceState.
    settings->setValue ("shouldMuteInput", (bool) shouldMuteInput.getValue());
}

void StandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue ("filterState", data.toBase64Encoding());
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;

    // Anything that fails decoding leaves the processor's current state untouched.
    if (decodeStoredState (settings->getValue ("filterState"), data))
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

bool StandalonePluginHolder::isStoredStateText (const juce::String& text)
{
    // The characters of JUCE's base64 form.
    static const auto isBase64 = []
    {
        std::array<bool, 256> table {};
        for (const auto* c = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"; *c != 0; ++c)
            table[(size_t) (unsigned char) *c] = true;
        return table;
    }();

    // Works on the UTF-8 bytes, so any non-ASCII byte fails the table check.
    const auto* const begin = text.toRawUTF8();
    const auto* const end = begin + text.getNumBytesAsUTF8();
    const auto* p = begin;
    juce::int64 size = 0;

    // At most 10 digits, which is enough for 2147483647 and keeps size far from int64 overflow.
    for (; p < end && *p >= '0' && *p <= '9' && p - begin < 10; ++p)
        size = size * 10 + (*p - '0');

    // Rejects a text with no digits, one that ends after the digits, a missing ".", a size of 0
    // and a size above the int range.
    if (p == begin || p == end || *p != '.' || size <= 0 || size > std::numeric_limits<int>::max())
        return false;

    const auto* const encoded = p + 1;

    // Each character carries 6 bits, so the length is the size in bits divided by 6 and rounded
    // up. Example: a size of 3 needs (24 + 5) / 6 = 4 characters.
    if (end - encoded != (size * 8 + 5) / 6)
        return false;

    for (p = encoded; p < end; ++p)
        if (! isBase64[(size_t) (unsigned char) *p])
            return false;

    return true;
}

bool StandalonePluginHolder::decodeStoredState (const juce::String& text, juce::MemoryBlock& state)
{
    // Reset on both paths, so a failure always leaves an empty block.
    state.reset();

    if (! isStoredStateText (text) || ! state.fromBase64Encoding (text))
    {
        state.reset();
        return false;
    }

    return true;
}

bool StandalonePluginHolder::isUsableSetting (const juce::String& key, const juce::String& value)
{
    // An empty value counts as usable because it means the key is absent.
    if (key == "audioSetup")
        return value.isEmpty() || SettingsFile::parseValue (value) != nullptr;

    if (key == "filterState")
        return value.isEmpty() || isStoredStateText (value);

    return true;
}

void StandalonePluginHolder::startPlaying()
{
    // setProcessor prepares the processor for the player's current format.
    player.setProcessor (processor.get());
}

void StandalonePluginHolder::stopPlaying()
{
    player.setProcessor (nullptr);
}

//==============================================================================
void StandalonePluginHolder::getConfiguredChannelMaxima (int& maxInputs, int& maxOutputs) const
{
    maxInputs = 0;
    maxOutputs = 0;

    if (channelConfiguration.size() > 0)
    {
        const auto& defaultConfig = channelConfiguration.getReference (0);
        // jmax (0, ...) keeps a negative short from becoming a negative maximum.
        maxInputs = juce::jmax (0, (int) defaultConfig.numIns);
        maxOutputs = juce::jmax (0, (int) defaultConfig.numOuts);
    }
}

std::unique_ptr<StandalonePluginHolder::SettingsComponent> StandalonePluginHolder::createSettingsComponent()
{
    int maxInputs, maxOutputs;
    getConfiguredChannelMaxima (maxInputs, maxOutputs);

    return std::make_unique<SettingsComponent> (*this, deviceManager, maxInputs, maxOutputs);
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    int maxInputs, maxOutputs;
    getConfiguredChannelMaxima (maxInputs, maxOutputs);

    if (processor != nullptr)
    {
        // When the processor exists, its main buses' default layouts replace the configured
        // maxima.
        if (auto* bus = processor->getBus (true, 0))
            maxInputs = juce::jmax (0, bus->getDefaultLayout().size());

        if (auto* bus = processor->getBus (false, 0))
            maxOutputs = juce::jmax (0, bus->getDefaultLayout().size());
    }

    auto content = std::make_unique<SettingsComponent> (*this, deviceManager, maxInputs, maxOutputs);
    content->setSize (500, 550);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The dialog takes ownership of the panel and deletes it when it closes.
    options.content.setOwned (content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

StandalonePluginHolder* StandalonePluginHolder::getInstance()
{
    // The wrapper type is checked first, so this returns null when the code runs inside a plug-in.
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();

    // The first StandaloneFilterWindow on the desktop supplies the holder.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<StandaloneFilterWindow*> (desktop.getComponent (i)))
            return window->getPluginHolder();

    return nullptr;
}

//==============================================================================
void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                               int numInputChannels,
                                                               float* const* outputChannelData,
                                                               int numOutputChannels,
                                                               int numSamples,
                                                               const juce::AudioIODeviceCallbackContext& context)
{
    if (muteInput.load())
    {
        // The silent buffer covers the block the device announced. A device that
        // delivers more channels or samples than that gets no inputs at all
        // rather than a read past the buffer's end.
        if (numSamples <= emptyBuffer.getNumSamples() && numInputChannels <= emptyBuffer.getNumChannels())
        {
            emptyBuffer.clear();
            inputChannelData = emptyBuffer.getArrayOfReadPointers();
        }
        else
        {
            inputChannelData = nullptr;
            numInputChannels = 0;
        }
    }

    // When the device's output count equals the player's, the buffers pass straight through.
    if (numOutputChannels == playerOutputs)
    {
        player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                                 numOutputChannels, numSamples, context);
        return;
    }

    // Device outputs beyond the player's count stay silent.
    for (int i = playerOutputs; i < numOutputChannels; ++i)
        juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);

    // A block longer than the spare buffers cannot be rendered without allocating, so every output
    // is silenced for that block.
    if (numSamples > spareOutputs.getNumSamples())
    {
        for (int i = 0; i < juce::jmin (numOutputChannels, playerOutputs); ++i)
            juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);
        return;
    }

    // Example: with 2 player outputs and 1 device output, pointer 0 is the device's channel and
    // pointer 1 a spare buffer whose audio is dropped.
    for (int i = 0; i < playerOutputs; ++i)
        outputPointers[(size_t) i] = i < numOutputChannels ? outputChannelData[i] : spareOutputs.getWritePointer (i);

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputPointers.data(), playerOutputs,
                                             numSamples, context);
}

void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Sized to the active inputs and the block size, so a muted block can be served without
    // allocating.
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();

    const auto deviceOutputs = device->getActiveOutputChannels().countNumberOfSetBits();
    // Example: with no configured outputs and 6 active device outputs the player gets 6; the count
    // is capped at 32.
    playerOutputs = juce::jmin (maxPlayerOutputs, getNumOutputChannels() > 0 ? getNumOutputChannels() : deviceOutputs);
    spareOutputs.setSize (playerOutputs, device->getCurrentBufferSizeSamples());
    spareOutputs.clear();
    playerFormat.describe (*device, playerOutputs);

    // The player is started with playerFormat instead of the device, so it prepares the processor
    // for playerOutputs channels.
    player.audioDeviceAboutToStart (&playerFormat);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    // The buffers are emptied, so the next device start sizes them afresh.
    emptyBuffer.setSize (0, 0);
    spareOutputs.setSize (0, 0);
}

//==============================================================================
void StandalonePluginHolder::timerCallback()
{
    const auto newMidiDevices = juce::MidiInput::getAvailableDevices();

    // Only changes to the list matter, so an input the user disabled stays disabled until it is
    // unplugged and plugged in again.
    if (newMidiDevices == lastMidiDevices)
        return;

    for (const auto& oldDevice : lastMidiDevices)
        if (! newMidiDevices.contains (oldDevice))
            deviceManager.setMidiInputDeviceEnabled (oldDevice.identifier, false);

    for (const auto& newDevice : newMidiDevices)
        if (! lastMidiDevices.contains (newDevice))
            deviceManager.setMidiInputDeviceEnabled (newDevice.identifier, true);

    lastMidiDevices = newMidiDevices;
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    // Runs on the message thread when shouldMuteInput changes; the audio thread reads only the
    // atomic.
    muteInput = (bool) value.getValue();
}
} // namespace QorStandalone
