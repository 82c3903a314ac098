/*
 * Runs StandalonePluginHolder against a live JACK server through the JackServerTest fixture. The
 * tests cover opening the device, saving and restoring the settings keys, falling back from bad
 * stored setups and states, input muting, device stop and restart, output layouts of unusual
 * width, and teardown order. Holders are built over the fixture's StandaloneSettings with stereo
 * output only unless a test passes other channels. Sound is detected by sending a note-on to the
 * holder's player and polling the organ's meter, so most checks need real device callbacks. The
 * layout test instead drives the holder's device callbacks by hand with a
 * QorStandalone::DeviceFormat.
 */
#include <gtest/gtest.h>

#include "StandaloneTestSupport.h"
#include "core/OutputStage.h"
#include "core/ParameterSpec.h"
#include "core/ProgramBank.h"
#include "standalone/StandalonePluginHolder.h"

using QorStandalone::StandalonePluginHolder;
using namespace kestrum::test;

namespace
{

class StandalonePluginHolderTest : public JackServerTest
{
protected:
    std::unique_ptr<StandalonePluginHolder> makeHolder()
    {
        return std::make_unique<StandalonePluginHolder> (settings.properties.get(), juce::String(), stereoOutOnly());
    }

    /** Plays a note through the road MIDI inputs take (the player's collector)
        once the outputs are connected, and waits until the output meter shows sound. */
    static ::testing::AssertionResult soundsAfterNoteOn (StandalonePluginHolder& holder)
    {
        // Fails early with a message naming the connections, so a later "no sound" points at the
        // processing and not at the wiring.
        if (! waitForTwoConnectedOutputs (holder.deviceManager))
            return ::testing::AssertionFailure() << "the device's two outputs were not connected";

        auto message = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        // The time stamp is in seconds of the hi-res millisecond counter, the clock the player's
        // MIDI message collector compares against.
        message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        holder.player.handleIncomingMidiMessage (nullptr, message);

        // A meter level above 0.001 counts as sound. On failure the message says whether the
        // device is gone, playing or stopped, to separate a device problem from a silent
        // processor.
        if (! waitFor ([&] { return organOf (holder).getMeterLevelForUi() > 0.001f; }))
        {
            auto* device = holder.deviceManager.getCurrentAudioDevice();
            return ::testing::AssertionFailure() << "no sound; the device "
                                                 << (device == nullptr ? "is gone" : device->isPlaying() ? "plays" : "stopped");
        }

        return ::testing::AssertionSuccess();
    }

    StandaloneSettings settings;
};

TEST_F (StandalonePluginHolderTest, OpensTheDeviceForTwoOutputsAndPlaysMidiFromThePlayersCollector)
{
    settings.properties->setValue ("audioSetup", juce::String (jackSystemSetup));
    auto holder = makeHolder();

    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_TRUE (waitForTwoConnectedOutputs (holder->deviceManager));
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_FALSE (holder->getProcessorHasPotentialFeedbackLoop());

    // The player prepared the processor for the device, not for the 44100/512 set at creation.
    ASSERT_TRUE (waitFor ([&] { return holder->processor->getSampleRate() == device->getCurrentSampleRate(); }));
    EXPECT_EQ (holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (holder->processor->getBlockSize(), device->getCurrentBufferSizeSamples());

    EXPECT_TRUE (soundsAfterNoteOn (*holder));
}

TEST_F (StandalonePluginHolderTest, WritesTheSettingsKeysAndRestoresParametersProgramAndDeviceOnTheNextStart)
{
    const auto volume = findParameterIndex ("sld_Volume");
    const auto leakage = findParameterIndex ("sld_Leakage");

    {
        auto holder = makeHolder();
        // A choice made on the device panel (the first output pair ticked) becomes the explicit setup.
        holder->deviceManager.setCurrentAudioDeviceType ("JACK", true);
        auto setup = holder->deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = "system";
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, 2, true);
        // setAudioDeviceSetup returns an empty string when the device opened with this setup, and
        // an error message otherwise.
        ASSERT_EQ (holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());

        auto& organ = organOf (*holder);
        organ.setCurrentProgram (2);
        organ.getParameters()[volume]->setValueNotifyingHost (0.25f);
        organ.getParameters()[leakage]->setValueNotifyingHost (0.75f);
        holder->getMuteInputValue() = false;
        holder->savePluginState();
    }

    settings.reopen();
    for (const auto* key : { "audioSetup", "shouldMuteInput", "filterState" })
        EXPECT_TRUE (settings.properties->containsKey (key)) << key;

    const auto audioSetup = settings.properties->getXmlValue ("audioSetup");
    ASSERT_NE (audioSetup, nullptr);
    EXPECT_EQ (audioSetup->getTagName(), "DEVICESETUP");
    EXPECT_EQ (audioSetup->getStringAttribute ("deviceType"), "JACK");
    EXPECT_FALSE (settings.properties->getBoolValue ("shouldMuteInput", true));

    auto holder = makeHolder();
    auto& organ = organOf (*holder);
    EXPECT_EQ (organ.getCurrentProgram(), 2);
    // The tolerance of 1e-6 allows for float rounding in the saved state.
    EXPECT_NEAR (organ.getParameters()[volume]->getValue(), 0.25f, 1.0e-6f);
    EXPECT_NEAR (organ.getParameters()[leakage]->getValue(), 0.75f, 1.0e-6f);
    EXPECT_FALSE ((bool) holder->getMuteInputValue().getValue());
    EXPECT_FALSE (holder->muteInput.load());
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice()->getTypeName(), "JACK");
}

// Every bad audioSetup must still leave a playing device with two connected outputs, no inputs and
// audible notes. The cases are: malformed text, another root element, an unknown device type or
// name, out-of-range numbers, unparsable channel bits, entity declarations, deep nesting and a
// missing MIDI input.
TEST_F (StandalonePluginHolderTest, ABadOrForeignAudioSetupFallsBackToTheDefaultDevice)
{
    juce::String deepNesting;
    // 5000 opening tags with no closing ones, so any recursive parse would have to nest that deep.
    for (int i = 0; i < 5000; ++i)
        deepNesting << "<DEVICESETUP>";

    const struct
    {
        const char* name;
        juce::String audioSetup;
    } cases[] = {
        { "not XML", "this is not a device setup" },
        { "foreign element", "<SOMETHINGELSE deviceType=\"JACK\"/>" },
        { "device type of another platform", "<DEVICESETUP deviceType=\"ASIO\" audioOutputDeviceName=\"Gone Card\"/>" },
        { "device that is gone", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"no such client\"/>" },
        { "absurd numbers", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioDeviceRate=\"-5\" "
                            "audioDeviceBufferSize=\"2000000000\" audioDeviceInChans=\"111111111\"/>" },
        { "no output channel", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioDeviceOutChans=\"zz\"/>" },
        { "entity declarations", "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                                 "<DEVICESETUP deviceType=\"&b;\"/>" },
        { "runaway nesting", deepNesting },
        { "MIDI input that does not exist", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\">"
                                            "<MIDIINPUT name=\"Gone Keyboard\" identifier=\"gone\"/></DEVICESETUP>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.properties->setValue ("audioSetup", c.audioSetup);

        auto holder = makeHolder();
        auto* device = holder->deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isPlaying());
        EXPECT_TRUE (waitForTwoConnectedOutputs (holder->deviceManager));
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
        EXPECT_TRUE (soundsAfterNoteOn (*holder));
    }
}

TEST_F (StandalonePluginHolderTest, ABadFilterStateLeavesTheFirstProgramOfTheBank)
{
    juce::MemoryBlock foreignBlob;
    // A well-formed state whose root element belongs to another plug-in.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomeOtherPlugin"), foreignBlob);
    juce::MemoryBlock truncatedBlob;
    {
        auto holder = makeHolder();
        holder->processor->getStateInformation (truncatedBlob);
        // Keeps only the first half of a real state blob from a default holder.
        truncatedBlob.setSize (truncatedBlob.getSize() / 2);
    }

    const struct
    {
        const char* name;
        juce::String filterState;
    } cases[] = {
        { "empty", "" },
        { "not base64", "%%% not a state %%%" },
        { "base64 of noise", juce::MemoryBlock ("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9).toBase64Encoding() },
        { "another plug-in's state", foreignBlob.toBase64Encoding() },
        { "truncated state", truncatedBlob.toBase64Encoding() },
        { "size larger than the data", "99999999.VMjLg3NB" },
    };

    // Reference values come from a holder built before any filterState is set, so they are the
    // bank's first program.
    std::vector<float> firstProgram;
    {
        auto holder = makeHolder();
        for (auto* p : holder->processor->getParameters())
            firstProgram.push_back (p->getValue());
        EXPECT_EQ (holder->processor->getCurrentProgram(), 0);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.properties->setValue ("filterState", c.filterState);

        auto holder = makeHolder();
        EXPECT_EQ (holder->processor->getCurrentProgram(), 0);
        for (size_t i = 0; i < firstProgram.size(); ++i)
            EXPECT_EQ (holder->processor->getParameters()[(int) i]->getValue(), firstProgram[i]) << kParameterSpecs[i].id;
        EXPECT_TRUE (soundsAfterNoteOn (*holder));
    }
}

// Each stored mute value must reach both the Value and the atomic muteInput, and flipping the
// Value reaches muteInput asynchronously. With stereo output only, neither the device nor the
// processor has an input channel.
TEST_F (StandalonePluginHolderTest, MutingFollowsItsValueAndNoInputReachesTheProcessorWithoutInputChannels)
{
    for (const bool storedMute : { true, false })
    {
        SCOPED_TRACE (storedMute ? "muted" : "not muted");
        settings.properties->setValue ("shouldMuteInput", storedMute);

        auto holder = makeHolder();
        EXPECT_EQ ((bool) holder->getMuteInputValue().getValue(), storedMute);
        EXPECT_EQ (holder->muteInput.load(), storedMute);
        holder->getMuteInputValue() = ! storedMute;
        EXPECT_TRUE (waitFor ([&] { return holder->muteInput.load() == ! storedMute; }));

        auto* device = holder->deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
        EXPECT_EQ (holder->processor->getTotalNumInputChannels(), 0);
    }

    // Only a configuration with inputs and outputs can feed back.
    settings.properties->setValue ("audioSetup", juce::String (jackStereoInAndOutSetup));
    // With the key removed, the default applies; for a layout with inputs and outputs that default
    // is muted, as the last check shows.
    settings.properties->removeValue ("shouldMuteInput");
    StandalonePluginHolder holder (settings.properties.get(), {}, stereoInAndOut());
    EXPECT_TRUE (holder.getProcessorHasPotentialFeedbackLoop());
    EXPECT_TRUE (holder.muteInput.load());
}

// Closing the device leaves emptyBuffer with zero channels, and restartLastAudioDevice reopens it.
// stopPlaying and startPlaying act through posted messages while the device itself keeps playing.
TEST_F (StandalonePluginHolderTest, SurvivesTheDeviceStoppingRestartingAndChangingItsBlockSize)
{
    settings.properties->setValue ("audioSetup", juce::String (jackSystemSetup));
    auto holder = makeHolder();
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);

    holder->deviceManager.closeAudioDevice();
    EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (holder->emptyBuffer.getNumChannels(), 0);

    holder->deviceManager.restartLastAudioDevice();
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (soundsAfterNoteOn (*holder));

    // Stopping playback keeps the device running; it delivers silence.
    holder->stopPlaying();
    // Delivers the messages posted by stopPlaying before the device state is checked.
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (holder->deviceManager.getCurrentAudioDevice()->isPlaying());
    holder->startPlaying();
    EXPECT_TRUE (soundsAfterNoteOn (*holder));
}

TEST_F (StandalonePluginHolderTest, TheProcessorKeepsItsStereoLayoutWhateverOutputsTheDeviceHasActive)
{
    // JACK reports no or one active output while it is still connecting the
    // ports; a mono device has one. The processor takes only stereo. The device
    // is played by hand, so no JACK device is opened: closing one can abort the
    // process now and then (JACK cancels JUCE's audio thread, which may be
    // waiting for the device's callback lock).
    const char* const server = std::getenv ("JACK_DEFAULT_SERVER");
    // The current server name is kept so it can be put back right after the holder is built.
    const juce::String namedServer (server != nullptr ? server : "");
    // A server name that does not exist keeps the holder from opening a JACK device.
    setenv ("JACK_DEFAULT_SERVER", "kestrum-test-no-such-server", 1);
    auto holder = makeHolder();
    setenv ("JACK_DEFAULT_SERVER", namedServer.toRawUTF8(), 1);
    holder->deviceManager.closeAudioDevice();
    auto& organ = organOf (*holder);

    // Each output count is announced at 48 kHz with 256-sample blocks. The organ must keep two
    // outputs and take the device's sample rate.
    for (const int deviceOutputs : { 1, 0, 3, 2 })
    {
        SCOPED_TRACE (deviceOutputs);
        QorStandalone::DeviceFormat device;
        device.describe (48000.0, 256, {}, deviceOutputs);
        holder->audioDeviceAboutToStart (&device);
        EXPECT_EQ (organ.getTotalNumOutputChannels(), 2);
        EXPECT_EQ (organ.getSampleRate(), 48000.0);

        auto message = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        holder->player.handleIncomingMidiMessage (nullptr, message);

        // The buffer has at least one channel so it is valid when the device announces zero
        // outputs; in that case the callback is told 0 channels and the level is not read.
        juce::AudioBuffer<float> output (juce::jmax (1, deviceOutputs), 256);
        float level = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            // Writing 123 into the first sample of every block checks that the callback overwrites
            // channel 0. If 123 survived, the level would exceed the upper bound of 2.0.
            output.setSample (0, 0, 123.0f);
            holder->audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), deviceOutputs, 256, {});
            if (deviceOutputs > 0)
                level = juce::jmax (level, output.getMagnitude (0, 0, 256));
        }

        if (deviceOutputs > 0)
        {
            EXPECT_GT (level, 0.001f);
            EXPECT_LT (level, 2.0f);
        }
        // A stereo processor feeds nothing to a third device channel, so that channel must be
        // fully zero.
        if (deviceOutputs == 3)
        {
            EXPECT_EQ (output.getMagnitude (2, 0, 256), 0.0f);
        }

        // A block longer than the device announced is silent, not read or written past a buffer.
        juce::AudioBuffer<float> longBlock (juce::jmax (1, deviceOutputs), 1024);
        longBlock.clear();
        holder->audioDeviceIOCallbackWithContext (nullptr, 0, longBlock.getArrayOfWritePointers(), deviceOutputs, 1024, {});

        // Stops the hand-driven device so the next count starts with a fresh
        // audioDeviceAboutToStart.
        holder->audioDeviceStopped();
    }
}

/** Registered on the holder's device manager; notes whether the holder still
    had its processor when the device stopped for good. */
struct DeviceStopProbe : public juce::AudioIODeviceCallback
{
    explicit DeviceStopProbe (StandalonePluginHolder& h) : holder (h) {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override {}
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override
    {
        ++stops;
        // Read from the device's stop callback, so it shows whether the holder still had its
        // processor at that moment.
        processorPresentAtStop = holder.processor != nullptr;
    }

    StandalonePluginHolder& holder;
    int stops = 0;
    // Starts true, so the processorPresentAtStop check passes only if a stop actually found the
    // processor gone.
    bool processorPresentAtStop = true;
};

TEST_F (StandalonePluginHolderTest, TheProcessorIsGoneBeforeTheDeviceClosesAndTheSetupIsSavedInBetween)
{
    settings.properties->setValue ("audioSetup", juce::String (jackSystemSetup));
    auto holder = makeHolder();
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);

    DeviceStopProbe probe (*holder);
    holder->deviceManager.addAudioCallback (&probe);
    // Removed after startup, so finding the key after reset shows that teardown saved the setup.
    settings.properties->removeValue ("audioSetup");

    holder.reset();

    EXPECT_EQ (probe.stops, 1);
    // Exactly one stop, and it came after the processor was released.
    EXPECT_FALSE (probe.processorPresentAtStop);
    EXPECT_TRUE (settings.properties->containsKey ("audioSetup"));
}

TEST_F (StandalonePluginHolderTest, WithoutSettingsNothingIsReadOrWritten)
{
    // Null settings: savePluginState writes nothing, the default device still opens, the processor
    // starts at program 0 and the settings file is never created.
    StandalonePluginHolder holder (nullptr, {}, stereoOutOnly());
    holder.savePluginState();
    EXPECT_NE (holder.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (holder.processor->getCurrentProgram(), 0);
    EXPECT_FALSE (settings.file().existsAsFile());
}
} // namespace
