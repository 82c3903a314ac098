/*
 * Tests the instrument's audio processor from outside, one fresh processor per test. Each test
 * gets a processor prepared for stereo output at 44100 Hz in 256-sample blocks, inside a temporary
 * home whose settings folder the processor fills. Tests drive it in several ways: MIDI through
 * processBlock, parameter setters, global settings and state blobs. They check the results through
 * getters, the settings files on disk, and the action messages the processor posts. Those messages
 * reach a MessageLog only after deliverPostedMessages runs the message loop, so each count of
 * messages follows such a call.
 */
#include <gtest/gtest.h>

#include "core/OrganSynth.h"
#include "core/OutputStage.h"
#include "core/ParameterSpec.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/ProgramBank.h"
#include "core/SettingsFile.h"
#include "core/StereoDelay.h"
#include "core/TankReverb.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using kestrum::test::deliverPostedMessages;
using kestrum::test::waitFor;
using kestrum::test::ScopedTemporaryHome;

namespace
{
/** Collects the action messages a processor posts to its editor. */
struct MessageLog : public juce::ActionListener
{
    // Keeps every posted message in arrival order; tests clear the list between steps to count
    // only what a step posted.
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    // Counts messages by prefix, so "UpdateParameter=" matches "UpdateParameter=0",
    // "UpdateParameter=1" and so on, one each.
    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.startsWith (prefix) ? 1 : 0;
        return n;
    }

    juce::StringArray messages;
};

// Builds the path independently of the processor; the first test checks that the processor reports
// the same folder, with a trailing slash.
juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Qorvane")
        .getChildFile ("Kestrum");
}

class ProcessorTest : public ::testing::Test
{
protected:
    // Zero inputs and two outputs match the only layouts the processor accepts. prepareToPlay
    // builds the sound chain, so getSynth, getDelay, getReverb and getOutputStage are usable from
    // the first line of every test.
    void SetUp() override
    {
        processor = std::make_unique<PluginProjectAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, 44100.0, 256);
        processor->prepareToPlay (44100.0, 256);
    }

    // Test bodies register MessageLog objects that live on their own stack, and those are gone by
    // now. They are detached before the processor is destroyed, so nothing can be delivered to a
    // dead listener.
    void TearDown() override
    {
        if (processor != nullptr)
            processor->removeAllActionListeners();
        processor.reset();
    }

    // Looks up the parameter by its table id, so tests do not depend on the index of each id.
    juce::AudioProcessorParameter& parameter (const char* id)
    {
        return *processor->getParameters()[findParameterIndex (id)];
    }

    /** Renders numSamples with the given MIDI in the first block; returns the RMS of the left channel. */
    float render (int numSamples, juce::MidiBuffer midi = {}, int numChannels = 2)
    {
        // The buffer is cleared first, so anything measured afterwards was written by the
        // processor.
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();
        processor->processBlock (buffer, midi);
        // Kept as a copy so that tests can inspect other channels, or single samples, after the
        // call.
        lastBlock = buffer;
        // A zero-sample block has no range to measure, so it reports silence while still passing
        // its MIDI on.
        return numSamples > 0 ? buffer.getRMSLevel (0, 0, numSamples) : 0.0f;
    }

    // All events go at sample 0, so they take effect before any sample of the block is rendered.
    static juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        return midi;
    }

    /** Plays one note on the given status byte and reports whether sound came out. */
    bool notePlays (int status, int note, int velocity)
    {
        // Releasing resources and then rendering an empty block keeps a note left over from the
        // previous case from counting as sound.
        processor->releaseResources();
        render (4096);
        // Raw bytes keep odd status and velocity values, such as 0x9F or velocity 0, exactly as
        // given.
        const juce::uint8 bytes[] = { (juce::uint8) status, (juce::uint8) note, (juce::uint8) velocity };
        const float level = render (8192, events ({ juce::MidiMessage (bytes, 3) }));
        // JUCE numbers channels from 1, so status 0x92 gives (0x92 & 0x0F) + 1 = channel 3 for the
        // matching note off.
        render (4096, events ({ juce::MidiMessage::noteOff (((status & 0x0F) + 1), note) }));
        processor->releaseResources();
        // An RMS above 0.001 over the 8192 samples after the note counts as playing.
        return level > 1.0e-3f;
    }

    // Declared before the processor, so the temporary home exists before any processor is built
    // and outlives it.
    ScopedTemporaryHome home;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
    juce::AudioBuffer<float> lastBlock;
};
} // namespace

TEST_F (ProcessorTest, FreshSettingsFolderGivesDefaultsAndTheFactoryBank)
{
    EXPECT_EQ (processor->getName(), "Kestrum");
    EXPECT_TRUE (settingsFolder().getChildFile ("Kestrum.globals").existsAsFile());
    EXPECT_TRUE (settingsFolder().getChildFile ("Kestrum.programs").existsAsFile());
    EXPECT_EQ (processor->getSettingsFolder(), settingsFolder().getFullPathName() + "/");

    // 17 is the setting that, as the MIDI channel test shows, lets notes of every channel through.
    EXPECT_EQ (processor->getMidiChannel(), 17);
    EXPECT_TRUE (processor->getReceiveProgramChange());
    EXPECT_TRUE (processor->getReceiveControlChange());
    EXPECT_EQ (processor->getTuningHz(), 440.0f);

    EXPECT_EQ (processor->getParameters().size(), kNumParameters);
    EXPECT_EQ (processor->getNumPrograms(), 5);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    // Index 5 is past the five factory programs and reads as "Empty Program"; a negative index
    // reads as the empty string.
    EXPECT_EQ (processor->getProgramName (5), "Empty Program");
    EXPECT_EQ (processor->getProgramName (-1), "");
    // Either the processor has an editor, or createEditor returns null.
    EXPECT_TRUE (processor->hasEditor() || processor->createEditor() == nullptr);
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
}

TEST_F (ProcessorTest, ParametersAreMadeFromTheTable)
{
    const auto& parameters = processor->getParameters();

    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (i);
        // Parameters appear in the same order as kParameterSpecs, so index i of the processor
        // matches entry i of the table.
        const auto& spec = kParameterSpecs[(size_t) i];
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, spec.id);
        EXPECT_EQ (parameters[i]->getName (9999), spec.name);
        EXPECT_EQ (parameters[i]->getDefaultValue(), spec.defaultValue);
        // Ids starting with "btn" are the only switches: they are discrete with a step of 1. Every
        // other parameter moves in steps of 0.001. All run linearly from 0 to 1.
        EXPECT_EQ (parameters[i]->isDiscrete(), spec.id.startsWith ("btn"));
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 1.0f);
        EXPECT_EQ (range.interval, spec.id.startsWith ("btn") ? 1.0f : 0.001f);
        EXPECT_EQ (range.skew, 1.0f);
    }
}

TEST_F (ProcessorTest, OnlyAStereoOutputLayoutIsAccepted)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set input, output;
        bool supported;
    } cases[] = {
        { Set::disabled(), Set::stereo(), true },  { Set::stereo(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), false },   { Set::disabled(), Set::create5point1(), false },
        { Set::mono(), Set::stereo(), false },     { Set::disabled(), Set::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_F (ProcessorTest, PrepareToPlayRebuildsTheChainAndReplaysEveryParameter)
{
    MessageLog log;
    processor->addActionListener (&log);

    // sld_Volume is parameter 0, so its change posts "UpdateParameter=0" and reaches the output
    // stage's gain target unscaled.
    parameter ("sld_Volume").setValueNotifyingHost (0.5f);
    EXPECT_TRUE (deliverPostedMessages());
    ASSERT_EQ (log.messages, juce::StringArray ("UpdateParameter=0"));
    EXPECT_EQ (processor->getOutputStage()->gainTarget, 0.5f);
    log.messages.clear();

    const auto* oldSynth = processor->getSynth();
    const auto* oldDelay = processor->getDelay();
    // A new sample rate makes prepareToPlay build a new synth and delay. It then posts one
    // UpdateParameter message per parameter and pushes each stored value into the new objects,
    // which is why the gain of 0.5 survives.
    processor->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (deliverPostedMessages());

    EXPECT_NE (processor->getSynth(), oldSynth);
    EXPECT_NE (processor->getDelay(), oldDelay);
    EXPECT_EQ (log.count ("UpdateParameter="), kNumParameters);
    for (int i = 0; i < kNumParameters; ++i)
        EXPECT_TRUE (log.messages.contains ("UpdateParameter=" + juce::String (i))) << i;

    // The replayed values reach the new chain.
    EXPECT_EQ (processor->getOutputStage()->gainTarget, 0.5f);
}

TEST_F (ProcessorTest, TheMeterLevelOutlivesAChainThatIsReplaced)
{
    // The level starts at zero before any block has been processed.
    EXPECT_EQ (processor->getMeterLevelForUi(), 0.0f);

    render (16384, events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) }));
    const float level = processor->getMeterLevelForUi();
    ASSERT_GT (level, 0.0f);
    // After a block, the processor reports the same level as its output stage.
    EXPECT_EQ (level, processor->getOutputStage()->getMeterLevelForUi());

    // The editor's timer may read the level while a host prepares the
    // processor on another thread: the level belongs to the processor, so
    // the output stage that goes meanwhile is never touched.
    std::atomic<bool> stop { false };
    // The host thread rebuilds the chain 20 times, alternating between sample rates, while this
    // thread reads the meter. No block runs meanwhile, so every read must return the level from
    // before.
    std::thread host ([&]
    {
        for (int i = 0; i < 20; ++i)
            processor->prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 256);
        stop = true;
    });

    int reads = 0;
    while (! stop)
    {
        EXPECT_EQ (processor->getMeterLevelForUi(), level);
        ++reads;
    }
    host.join();
    EXPECT_GT (reads, 0);
    // Runs the message loop after the 20 rebuilds.
    EXPECT_TRUE (deliverPostedMessages());

    // The next block reports the new chain's level.
    render (256);
    // Once a block runs on the new chain, the processor's level follows that chain's output stage
    // again.
    EXPECT_EQ (processor->getMeterLevelForUi(), processor->getOutputStage()->getMeterLevelForUi());
}

TEST_F (ProcessorTest, ParameterChangesReachTheEffects)
{
    const struct
    {
        const char* id;
        float value;
    } changes[] = { { "sld_DelayLevel", 0.5f }, { "sld_DelayTime", 0.3f },   { "sld_DelayFeedback", 1.0f },
                    { "sld_DelaySpread", 0.2f }, { "sld_ReverbLevel", 0.5f }, { "sld_ReverbDecay", 1.0f },
                    { "sld_ReverbDamp", 0.25f } };

    for (const auto& c : changes)
        parameter (c.id).setValueNotifyingHost (c.value);

    // The parameter values are scaled on the way to the effects. A delay level of 0.5 arrives as
    // 0.25, and a feedback of 1.0 as 0.95. Time and spread pass through unchanged.
    EXPECT_FLOAT_EQ (processor->getDelay()->level, 0.25f);
    EXPECT_FLOAT_EQ (processor->getDelay()->time, 0.3f);
    EXPECT_FLOAT_EQ (processor->getDelay()->feedback, 0.95f);
    EXPECT_FLOAT_EQ (processor->getDelay()->spread, 0.2f);
    // Reverb level 0.5 arrives as 0.25, and decay 1.0 is capped at 0.85. Damping passes through
    // unchanged.
    EXPECT_FLOAT_EQ (processor->getReverb()->level, 0.25f);
    EXPECT_FLOAT_EQ (processor->getReverb()->decay, 0.85f);
    EXPECT_FLOAT_EQ (processor->getReverb()->damping, 0.25f);
    // With damping 0.25, the filter weights the stored state by 0.25 and the new input by 0.75.
    const auto weights = TankReverb::dampingWeights (processor->getReverb()->damping);
    EXPECT_FLOAT_EQ (weights.state, 0.25f);
    EXPECT_FLOAT_EQ (weights.input, 0.75f);
}

TEST_F (ProcessorTest, ReverbDampingTurnedFullyUpLetsTheTailDecay)
{
    // A chord with the reverb up is released, and the damping goes to its
    // maximum while the tail still sounds. The tail must die away (no constant
    // left on the outputs), and turning the damping back down must not step.
    const struct
    {
        const char* id;
        float value;
    } settings[] = { { "sld_ReverbLevel", 1.0f }, { "sld_ReverbDecay", 0.9f }, { "sld_ReverbDamp", 0.3f },
                     { "sld_DelayLevel", 0.0f },  { "sld_DelayFeedback", 0.0f }, { "sld_Leakage", 0.0f },
                     { "sld_Volume", 1.0f } };

    for (const auto& c : settings)
        parameter (c.id).setValueNotifyingHost (c.value);

    std::vector<float> left, right;
    auto play = [&] (double seconds, juce::MidiBuffer midi = {})
    {
        // Always renders whole 512-sample blocks. For 0.5 s, 22050 samples round up to 44 blocks,
        // or 22528 samples, with the MIDI only in the first.
        for (int done = 0; done < (int) (seconds * 44100.0); done += 512)
        {
            render (512, done == 0 ? midi : juce::MidiBuffer());
            left.insert (left.end(), lastBlock.getReadPointer (0), lastBlock.getReadPointer (0) + 512);
            right.insert (right.end(), lastBlock.getReadPointer (1), lastBlock.getReadPointer (1) + 512);
        }
    };
    // Takes the largest magnitude of either channel over the sample range from `from` up to, but
    // not including, `to`.
    auto peak = [&] (size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max ({ m, std::abs (left[i]), std::abs (right[i]) });
        return m;
    };
    // Takes the largest sample-to-sample change on either channel, so `from` must be at least 1.
    auto largestStep = [&] (size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max ({ m, std::abs (left[i] - left[i - 1]), std::abs (right[i] - right[i - 1]) });
        return m;
    };

    play (0.5, events ({ juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::noteOn (1, 64, 1.0f),
                         juce::MidiMessage::noteOn (1, 67, 1.0f) }));
    play (0.2, events ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64),
                         juce::MidiMessage::noteOff (1, 67) }));
    const size_t turnedUp = left.size();
    // 4410 samples are the last 0.1 s before the damping change; the tail must still be above
    // 0.001 there.
    ASSERT_GT (peak (turnedUp - 4410, turnedUp), 1.0e-3f); // the tail still sounds

    parameter ("sld_ReverbDamp").setValueNotifyingHost (1.0f);
    play (0.6);
    const size_t turnedBack = left.size();
    EXPECT_LT (peak (turnedBack - 4410, turnedBack), 1.0e-4f); // silent half a second later: no offset

    // Back to where it was: what the allpasses of the tank still hold comes back
    // at about -60 dB; a frozen offset let go would jump by about a tenth.
    parameter ("sld_ReverbDamp").setValueNotifyingHost (0.3f);
    play (0.1);
    // Starting at turnedBack - 1 includes the step from the last sample at full damping to the
    // first sample after it is lowered.
    EXPECT_LT (largestStep (turnedBack - 1, left.size()), 1.0e-2f);
}

TEST_F (ProcessorTest, OutOfRangeOrNonFiniteValuesNeverReachTheSound)
{
    const float oldGain = processor->getOutputStage()->gainTarget;
    // NaN and infinity leave the gain target where it was.
    processor->parameterValueChanged (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (processor->getOutputStage()->gainTarget, oldGain);
    processor->parameterValueChanged (0, std::numeric_limits<float>::infinity());
    EXPECT_EQ (processor->getOutputStage()->gainTarget, oldGain);

    // Finite values outside 0 to 1 are clamped: 7 gives 1 and -3 gives 0.
    processor->parameterValueChanged (0, 7.0f);
    EXPECT_EQ (processor->getOutputStage()->gainTarget, 1.0f);
    processor->parameterValueChanged (0, -3.0f);
    EXPECT_EQ (processor->getOutputStage()->gainTarget, 0.0f);

    // Indices outside the table are ignored.
    processor->parameterValueChanged (-1, 0.5f);
    processor->parameterValueChanged (kNumParameters, 0.5f);
}

TEST_F (ProcessorTest, NotesOutsideTheKeyboardAreIgnored)
{
    const struct
    {
        int status, note, velocity;
        bool plays;
    } cases[] = {
        { 0x90, 35, 100, false }, { 0x90, 36, 100, true }, { 0x90, 96, 100, true },
        { 0x90, 97, 100, false }, { 0x90, 60, 0, false },  { 0x9F, 60, 1, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (notePlays (c.status, c.note, c.velocity), c.plays) << c.status << " " << c.note << " " << c.velocity;
}

TEST_F (ProcessorTest, VelocityZeroReleasesLikeNoteOff)
{
    // Both a note on with velocity 0 and a true note off must end the note. After a one-second
    // release, the next 4096 samples stay below the threshold.
    for (const auto& release : { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), juce::MidiMessage::noteOff (1, 60) })
    {
        processor->releaseResources();
        EXPECT_GT (render (8192, events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) })), 1.0e-3f);
        render (44100, events ({ release }));
        EXPECT_LT (render (4096), 1.0e-3f);
    }
}

TEST_F (ProcessorTest, TheMidiChannelSettingFiltersEvents)
{
    const struct
    {
        const char* channelSetting;
        int status;
        bool plays;
    } cases[] = {
        { "3", 0x92, true }, { "3", 0x90, false }, { "17", 0x92, true }, { "17", 0x90, true },
        { "1", 0x90, true }, { "0", 0x90, false }, { "16", 0x9F, true },
    };

    for (const auto& c : cases)
    {
        processor->setGlobalSetting ("MidiChannel", c.channelSetting);
        EXPECT_EQ (notePlays (c.status, 60, 100), c.plays) << c.channelSetting << " " << c.status;
    }
}

TEST_F (ProcessorTest, ControlChangesFollowTheTableExceptModWheelAndSustain)
{
    // Every mapped controller sets its parameter to value / 127.
    for (const auto& spec : kParameterSpecs)
    {
        if (spec.midiCC < 0)
            continue;

        // Sending 127 and then 0 on each mapped controller should move its parameter to exactly 1
        // and then 0.
        render (16, events ({ juce::MidiMessage::controllerEvent (1, spec.midiCC, 127) }));
        EXPECT_FLOAT_EQ (parameter (spec.id.toRawUTF8()).getValue(), 1.0f) << spec.id;
        render (16, events ({ juce::MidiMessage::controllerEvent (1, spec.midiCC, 0) }));
        EXPECT_FLOAT_EQ (parameter (spec.id.toRawUTF8()).getValue(), 0.0f) << spec.id;
    }

    render (16, events ({ juce::MidiMessage::controllerEvent (1, 7, 64) }));
    // Controller 7 drives sld_Volume: 64 gives 64/127, about 0.504.
    EXPECT_NEAR (parameter ("sld_Volume").getValue(), 64.0f / 127.0f, 1.0e-3f);

    // Controllers 1 and 64 and unmapped numbers change nothing.
    juce::Array<float> before;
    for (auto* p : processor->getParameters())
        before.add (p->getValue());

    // Controller 1, controller 64 and the unmapped controller 20 are sent together; no parameter
    // may move.
    render (16, events ({ juce::MidiMessage::controllerEvent (1, 1, 127), juce::MidiMessage::controllerEvent (1, 64, 127),
                          juce::MidiMessage::controllerEvent (1, 20, 127) }));

    for (int i = 0; i < kNumParameters; ++i)
        EXPECT_EQ (processor->getParameters()[i]->getValue(), before[i]) << i;

    // With control changes switched off nothing moves.
    processor->setGlobalSetting ("ReceiveMidiCC", "0");
    // Once "ReceiveMidiCC" is "0", controller 7 at 0 leaves the volume at 64/127.
    render (16, events ({ juce::MidiMessage::controllerEvent (1, 7, 0) }));
    EXPECT_NEAR (parameter ("sld_Volume").getValue(), 64.0f / 127.0f, 1.0e-3f);
}

TEST_F (ProcessorTest, ProgramChangesSelectProgramsOfTheBank)
{
    MessageLog log;
    processor->addActionListener (&log);

    // A program change to 2 selects program 2 and posts one "ProgramChanged".
    render (16, events ({ juce::MidiMessage::programChange (1, 2) }));
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (log.count ("ProgramChanged"), 1);

    // At or past the bank's program count nothing happens.
    log.messages.clear();
    // 5 equals the bank's program count, so it is out of range: nothing is selected and nothing is
    // posted.
    render (16, events ({ juce::MidiMessage::programChange (1, 5) }));
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (log.count ("ProgramChanged"), 0);

    // Once "ReceiveMidiPC" is "0", program changes are ignored.
    processor->setGlobalSetting ("ReceiveMidiPC", "0");
    render (16, events ({ juce::MidiMessage::programChange (1, 1) }));
    EXPECT_EQ (processor->getCurrentProgram(), 2);
}

TEST_F (ProcessorTest, ShortMidiMessagesReadMissingBytesAsZero)
{
    // A two-byte note on carries velocity 0 and so releases; a one-byte
    // control change is controller 0 value 0, which no parameter uses.
    const juce::uint8 noteOn[] = { 0x90, 60 };
    const juce::uint8 control[] = { 0xB0 };
    juce::MidiBuffer midi;
    // The raw lengths 2 and 1 are passed explicitly, so the buffer holds the short messages as
    // they are.
    midi.addEvent (noteOn, 2, 0);
    midi.addEvent (control, 1, 0);
    EXPECT_LT (render (4096, midi), 1.0e-3f);
}

TEST_F (ProcessorTest, BlocksOfAnySizeAndWidth)
{
    // A block of 0 samples still applies its MIDI.
    render (0, events ({ juce::MidiMessage::controllerEvent (1, 7, 0) }));
    EXPECT_EQ (parameter ("sld_Volume").getValue(), 0.0f);
    parameter ("sld_Volume").setValueNotifyingHost (0.8f);

    // Four channels: left and right in 0 and 1, silence above.
    render (8192, events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }), 4);
    EXPECT_GT (lastBlock.getRMSLevel (0, 0, 8192), 1.0e-3f);
    EXPECT_GT (lastBlock.getRMSLevel (1, 0, 8192), 1.0e-3f);
    // render cleared every channel beforehand, so an exact zero means the processor left channels
    // 2 and 3 silent.
    EXPECT_EQ (lastBlock.getMagnitude (2, 0, 8192), 0.0f);
    EXPECT_EQ (lastBlock.getMagnitude (3, 0, 8192), 0.0f);

    // One channel: only it is written.
    render (512, {}, 1);
    EXPECT_GT (lastBlock.getRMSLevel (0, 0, 512), 1.0e-3f);
}

TEST_F (ProcessorTest, GlobalTuningRebuildsTheChain)
{
    MessageLog log;
    processor->addActionListener (&log);

    const struct
    {
        const char* text;
        float hz;
    } cases[] = { { "13", 442.0f }, { "0", 430.0f }, { "22", 450.0f }, { "99", 450.0f }, { "abc", 430.0f },
                  { " 11", 440.0f }, { "1", 430.0f }, { "21", 450.0f }, { "-5", 430.0f } };

    for (const auto& c : cases)
    {
        log.messages.clear();
        const auto* oldSynth = processor->getSynth();
        processor->setGlobalSetting ("GlobalTuning", c.text);
        EXPECT_EQ (processor->getTuningHz(), c.hz) << c.text;
        EXPECT_NE (processor->getSynth(), oldSynth);
        EXPECT_TRUE (deliverPostedMessages());
        EXPECT_EQ (log.count ("UpdateParameter="), kNumParameters);
    }
}

TEST_F (ProcessorTest, GlobalSettingsArePersistedAndReadBack)
{
    processor->setGlobalSetting ("GlobalTuning", "13");
    processor->setGlobalSetting ("MidiChannel", "5");
    // "true" is not read as on: receiving program changes stays off. An empty key is ignored.
    processor->setGlobalSetting ("ReceiveMidiPC", "true");
    processor->setGlobalSetting ("ReceiveMidiCC", "0");
    processor->setGlobalSetting ("", "ignored");

    EXPECT_EQ (processor->getMidiChannel(), 5);
    EXPECT_FALSE (processor->getReceiveProgramChange());
    EXPECT_FALSE (processor->getReceiveControlChange());
    EXPECT_EQ (processor->getGlobalSetting ("MidiChannel", "17"), "5");
    EXPECT_EQ (processor->getGlobalSetting ("Unknown", "fallback"), "fallback");

    // The destructor writes pending changes; a new processor reads them.
    processor.reset();
    auto xml = juce::parseXML (settingsFolder().getChildFile ("Kestrum.globals"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    processor = std::make_unique<PluginProjectAudioProcessor>();
    EXPECT_EQ (processor->getTuningHz(), 442.0f);
    EXPECT_EQ (processor->getMidiChannel(), 5);
    EXPECT_FALSE (processor->getReceiveProgramChange());
    EXPECT_FALSE (processor->getReceiveControlChange());
}

TEST_F (ProcessorTest, AGlobalSettingIsWrittenThreeSecondsAfterItsChange)
{
    const auto file = settingsFolder().getChildFile ("Kestrum.globals");
    const auto stored = [&] { return SettingsFile (file, -1).getValue ("GlobalTuning"); };

    const auto changed = juce::Time::getMillisecondCounterHiRes();
    processor->setGlobalSetting ("GlobalTuning", "13");
    // The setting is not on disk right after the change.
    EXPECT_NE (stored(), "13");

    EXPECT_TRUE (waitFor ([&] { return stored() == "13"; }, 30000));
    // Up to 30 s are allowed for the write. It must come no sooner than 2.8 s after the change, a
    // margin of 0.2 s below three seconds.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - changed, 2800.0) << "JUCE's timers may fire a little early";
}

TEST_F (ProcessorTest, APendingGlobalSettingIsWrittenWhenAHostEndsTheProcessorOnAnotherThread)
{
    // The delayed save is waiting; the host unloads the plug-in from a thread
    // of its own. The save happens then, and nothing of it is left to run.
    processor->setGlobalSetting ("MidiChannel", "9");
    // Destroying the processor on another thread must still write the waiting setting.
    std::thread ([this] { processor.reset(); }).join();
    EXPECT_TRUE (deliverPostedMessages());

    SettingsFile written (settingsFolder().getChildFile ("Kestrum.globals"), -1);
    EXPECT_EQ (written.getValue ("MidiChannel"), "9");
}

TEST_F (ProcessorTest, EmptyOrBadStoredTextsReadAsDefaults)
{
    processor.reset();
    settingsFolder().getChildFile ("Kestrum.globals").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"MidiChannel\" val=\"\"/>\n  <VALUE name=\"GlobalTuning\" val=\"x\"/>\n</PROPERTIES>\n");

    processor = std::make_unique<PluginProjectAudioProcessor>();
    // An empty channel text falls back to 17. The tuning text "x" reads like "abc" above and gives
    // 430.
    EXPECT_EQ (processor->getMidiChannel(), 17);
    EXPECT_EQ (processor->getTuningHz(), 430.0f);

    processor.reset();
    // A file that is not XML at all gives full defaults, including 440 Hz.
    settingsFolder().getChildFile ("Kestrum.globals").replaceWithText ("not xml at all");
    processor = std::make_unique<PluginProjectAudioProcessor>();
    EXPECT_EQ (processor->getMidiChannel(), 17);
    EXPECT_EQ (processor->getTuningHz(), 440.0f);
}

TEST_F (ProcessorTest, HostileStatesAndSettingsFilesNeitherCrashNorHang)
{
    // Found by attack: each of these crashed or hung the host, as a state or as
    // the global-settings file.
    const auto cases = kestrum::test::textsFoundByAttack();

    processor->setCurrentProgram (1);
    parameter ("sld_Volume").setValueNotifyingHost (0.25f);
    MessageLog log;
    processor->addActionListener (&log);

    // Each text given as a state blob must leave everything as it was: program 1, volume 0.25, and
    // no "ProgramChanged" posted.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto blob = kestrum::test::stateBlobOf (c.bytes);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_TRUE (deliverPostedMessages());
        EXPECT_EQ (log.count ("ProgramChanged"), 0);
        EXPECT_EQ (processor->getCurrentProgram(), 1);
        EXPECT_FLOAT_EQ (parameter ("sld_Volume").getValue(), 0.25f);
    }

    processor->removeAllActionListeners();
    const auto globals = settingsFolder().getChildFile ("Kestrum.globals");

    // Each text given as the global settings file must give the default channel and tuning. The
    // processor also replaces the file with a readable PROPERTIES file.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.reset();
        ASSERT_TRUE (globals.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        processor = std::make_unique<PluginProjectAudioProcessor>();
        EXPECT_EQ (processor->getMidiChannel(), 17);
        EXPECT_EQ (processor->getTuningHz(), 440.0f);

        const auto written = juce::parseXML (globals);
        ASSERT_NE (written, nullptr) << "replaced by a clean file";
        EXPECT_EQ (written->getTagName(), "PROPERTIES");
    }
}

TEST_F (ProcessorTest, NumberOfProgramsDependsOnTheWrapper)
{
    const struct
    {
        juce::AudioProcessor::WrapperType type;
        int programs;
    } cases[] = { { juce::AudioProcessor::wrapperType_VST3, 1 }, { juce::AudioProcessor::wrapperType_Standalone, 5 },
                  { juce::AudioProcessor::wrapperType_Undefined, 5 } };

    // The type of the next plug-in is set globally for the whole process. It goes back to
    // Undefined at the end, so later processors in this program are not affected.
    processor.reset();
    for (const auto& c : cases)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getNumPrograms(), c.programs);
    }
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

TEST_F (ProcessorTest, StateRoundTripAndBlobHeader)
{
    processor->setCurrentProgram (3);
    parameter ("sld_DB_16").setValueNotifyingHost (0.125f);
    parameter ("sld_ReverbSize").setValueNotifyingHost (0.75f);

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    // The blob opens with four fixed bytes, followed by a little-endian 32-bit length. Nine bytes
    // of the blob lie outside that length: the eight checked here and one more.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length, blob.getSize() - 9);

    processor.reset();
    processor = std::make_unique<PluginProjectAudioProcessor>();
    MessageLog log;
    processor->addActionListener (&log);
    // Restoring the blob into a fresh processor brings back the program and both parameter values,
    // and posts exactly one "ProgramChanged".
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (deliverPostedMessages());

    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (parameter ("sld_DB_16").getValue(), 0.125f);
    EXPECT_FLOAT_EQ (parameter ("sld_ReverbSize").getValue(), 0.75f);
    EXPECT_EQ (log.count ("ProgramChanged"), 1);

    // Garbage is ignored without a message.
    log.messages.clear();
    const char junk[] = "not a state blob at all";
    processor->setStateInformation (junk, (int) sizeof (junk));
    // Both the full junk text and its first four bytes are rejected without a message.
    processor->setStateInformation (junk, 4);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (log.count ("ProgramChanged"), 0);
}

TEST_F (ProcessorTest, SetCurrentProgramOutsideTheBankStillReports)
{
    MessageLog log;
    processor->addActionListener (&log);
    processor->setCurrentProgram (1);
    // An index outside the bank keeps program 1 selected but still posts "ProgramChanged", so two
    // messages arrive in all.
    processor->setCurrentProgram (99);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (log.count ("ProgramChanged"), 2);

    processor->changeProgramName (1, "Renamed");
    EXPECT_EQ (processor->getProgramName (1), "Renamed");
}
