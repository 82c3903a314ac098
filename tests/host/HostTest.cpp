// Loads the built Kestrum.vst3 through JUCE's VST3 hosting, as a host would,
// and checks what a host sees: its description, its parameters and programs,
// the sound it makes for MIDI, its saved state and its editor.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostTestPlatform.h"
#include "HostTestSupport.h"
#include "core/ParameterSpec.h"
#include "TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

using namespace kestrum::host;

namespace
{
/** The period in samples of a steady periodic signal, from the peak of its
    normalised autocorrelation with parabolic interpolation. */
double measurePeriod (const float* x, int n, int minLag, int maxLag)
{
    std::vector<double> r ((size_t) maxLag + 2, 0.0);

    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0, e1 = 0, e2 = 0;
        for (int i = 0; i + lag < n; ++i)
        {
            sum += (double) x[i] * x[i + lag];
            e1 += (double) x[i] * x[i];
            e2 += (double) x[i + lag] * x[i + lag];
        }
        r[(size_t) lag] = sum / std::sqrt (e1 * e2 + 1e-30);
    }

    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] > r[(size_t) best])
            best = lag;

    const double a = r[(size_t) best - 1], b = r[(size_t) best], c = r[(size_t) best + 1];
    const double denominator = a - 2 * b + c;
    const double offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
    return best + offset;
}
} // namespace

namespace
{
/** A phrase that goes through every part of the sound chain: controllers turn
    on vibrato, delay and reverb and pull two drawbars, a chord sounds across
    the keyboard, two controllers move the delay time and the reverb size, then
    the keys are released and the tails ring out. Only MIDI drives it, so the
    processor sees every change at the same sample on every platform. */
juce::AudioBuffer<float> renderPhrase (juce::AudioPluginInstance& instance)
{
    constexpr int notes[] = { 36, 48, 60, 64, 67, 72, 84, 96 };

    juce::MidiBuffer chord;
    for (const auto& [controller, value] : { std::pair { 31, 127 }, { 93, 64 }, { 91, 80 }, { 15, 90 }, { 16, 64 } })
        chord.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
    for (int note : notes)
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    auto held = render (instance, 44100, chord);

    juce::MidiBuffer change;
    change.addEvent (juce::MidiMessage::controllerEvent (1, 45, 100), 0); // reverb size
    change.addEvent (juce::MidiMessage::controllerEvent (1, 40, 20), 0);  // delay time
    auto changed = render (instance, 22050, change);

    juce::MidiBuffer release;
    for (int note : notes)
        release.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    auto tail = render (instance, 44100, release);

    juce::AudioBuffer<float> phrase (2, held.getNumSamples() + changed.getNumSamples() + tail.getNumSamples());
    int start = 0;
    for (auto* part : { &held, &changed, &tail })
    {
        for (int ch = 0; ch < 2; ++ch)
            phrase.copyFrom (ch, start, *part, ch, 0, part->getNumSamples());
        start += part->getNumSamples();
    }

    return phrase;
}

juce::File fileFromEnvironment (const char* name)
{
    const auto* path = std::getenv (name);
    return path != nullptr && *path != 0 ? juce::File (juce::String::fromUTF8 (path)) : juce::File();
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kSampleRate,
                                                                          (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
} // namespace

// The same phrase rendered by the Linux and the Windows build of the plug-in
// must agree sample by sample: the two math libraries may differ in the last
// bit of a table value, nothing more. tools/run-windows-tests.sh renders the
// phrase with the Linux build (KESTRUM_SOUND_OUT) and compares the Windows
// build's rendering with it (KESTRUM_SOUND_REFERENCE); without either it is
// skipped. It comes first in this file: the engine's random generator belongs
// to the calling thread, so the phrase starts from the same draw in both runs.
TEST_F (HostTest, PhraseSoundsAsTheOtherPlatformsBuild)
{
    const auto output = fileFromEnvironment ("KESTRUM_SOUND_OUT");
    const auto reference = fileFromEnvironment ("KESTRUM_SOUND_REFERENCE");

    if (output == juce::File() && reference == juce::File())
        GTEST_SKIP() << "no rendering asked for";

    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    const auto phrase = renderPhrase (*instance);
    ASSERT_GT (phrase.getMagnitude (0, phrase.getNumSamples()), 0.01f);

    if (output != juce::File())
        ASSERT_TRUE (writeFloatWav (output, phrase)) << output.getFullPathName();

    if (reference != juce::File())
    {
        const auto expected = readWav (reference);
        ASSERT_EQ (expected.getNumChannels(), phrase.getNumChannels()) << reference.getFullPathName();
        ASSERT_EQ (expected.getNumSamples(), phrase.getNumSamples());

        double largest = 0.0;
        int where = 0;
        for (int ch = 0; ch < phrase.getNumChannels(); ++ch)
            for (int i = 0; i < phrase.getNumSamples(); ++i)
            {
                const double difference = std::abs ((double) phrase.getSample (ch, i) - (double) expected.getSample (ch, i));
                if (difference > largest)
                {
                    largest = difference;
                    where = i;
                }
            }

        std::cout << "Largest difference from the other build: " << largest << " (sample " << where << ")" << std::endl;
        RecordProperty ("LargestDifference", juce::String (largest, 12).toStdString());
        EXPECT_LT (largest, 1.0e-6);
    }
}

TEST_F (HostTest, DescriptionNamesTheInstrument)
{
    auto description = describeBundle();
    ASSERT_NE (description, nullptr);

    EXPECT_EQ (description->name, "Kestrum");
    EXPECT_EQ (description->manufacturerName, "Qorvane");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->category, "Instrument|Synth");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST_F (HostTest, ParametersFollowTheTableThenBypassAndControllers)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_GT (parameters.size(), kNumParameters);

    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (i);
        const auto& spec = kParameterSpecs[(size_t) i];
        EXPECT_EQ (parameters[i]->getName (128), spec.name);
        EXPECT_NEAR (parameters[i]->getDefaultValue(), spec.defaultValue, 1.0e-6);
    }

    // The vibrato switch is the one stepped parameter: two states.
    EXPECT_EQ (parameters[8]->getNumSteps(), 2);

    bool hasBypass = false;
    for (int i = kNumParameters; i < parameters.size(); ++i)
        hasBypass = hasBypass || parameters[i]->getName (128).containsIgnoreCase ("bypass");
    EXPECT_TRUE (hasBypass);

    // The plug-in offers VST3 hosts a single program, which gets no program
    // parameter: JUCE's hosting lists at most that one.
    EXPECT_LE (instance->getNumPrograms(), 1);
    for (auto* parameter : parameters)
        EXPECT_FALSE (parameter->getName (128).startsWithIgnoreCase ("Program")) << parameter->getName (128);
    EXPECT_TRUE (instance->acceptsMidi());
}

TEST_F (HostTest, NoteSixtyNineWithOnlyEightFootSoundsAtTheDividedPitch)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    const struct
    {
        const char* name;
        float value;
    } settings[] = {
        { "Drawbar 16'", 0.0f }, { "Drawbar 8'", 1.0f },   { "Drawbar 4'", 0.0f },     { "Drawbar IV", 0.0f },
        { "Drawbar Sine", 0.0f }, { "Drawbar Master", 1.0f }, { "Vibrato On/Off", 0.0f }, { "Leakage Level", 0.0f },
        { "Delay Level", 0.0f }, { "Reverb Level", 0.0f },   { "Volume", 0.8f },         { "Volume Pedal", 1.0f },
    };

    for (const auto& s : settings)
        setParameter (*instance, s.name, s.value);

    // Silence before any key is pressed.
    auto quiet = render (*instance, 4096);
    EXPECT_LT (rms (quiet, 0, 0, 4096), 1.0e-4f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    auto played = render (*instance, 44100, midi);

    const int start = 22050, length = 8192;
    EXPECT_GT (rms (played, 0, start, length), 0.01f);
    EXPECT_GT (rms (played, 1, start, length), 0.01f);

    // The divider chain's integer table length gives 100 samples per period
    // at 44.1 kHz: 441.0 Hz rather than 440.
    const double period = measurePeriod (played.getReadPointer (0, start), length, 80, 120);
    EXPECT_NEAR (kSampleRate / period, 441.0, 0.5);

    // Releasing the key lets the sound die away.
    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
    auto after = render (*instance, 44100, release);
    EXPECT_LT (rms (after, 0, 40000, 4000), 1.0e-3f);
}

TEST_F (HostTest, ControlChangeDrivesItsParameter)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    // Controller 7 is the volume: at 0 a held key is silent once the gain has
    // settled, and at 127 it sounds again.
    juce::MidiBuffer down;
    down.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 0);
    down.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    auto silent = render (*instance, 22050, down);
    EXPECT_LT (rms (silent, 0, 11025, 8192), 1.0e-4f);

    juce::MidiBuffer up;
    up.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 0);
    auto loud = render (*instance, 22050, up);
    EXPECT_GT (rms (loud, 0, 11025, 8192), 0.01f);

    // Controller 64 (sustain) is not mapped: it leaves the sound as it is.
    juce::MidiBuffer sustain;
    sustain.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    auto still = render (*instance, 22050, sustain);
    EXPECT_NEAR (rms (still, 0, 11025, 8192), rms (loud, 0, 11025, 8192), 0.01f);
}

TEST_F (HostTest, StateRoundTripsIntoASecondInstance)
{
    auto first = loadInstance();
    ASSERT_NE (first, nullptr);

    const struct
    {
        const char* name;
        float value;
    } moved[] = { { "Drawbar 16'", 0.25f }, { "Tune D", 0.3f }, { "Reverb Size", 0.9f }, { "Vibrato On/Off", 1.0f } };

    for (const auto& m : moved)
        setParameter (*first, m.name, m.value);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    auto second = loadInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (kParameterSpecs[(size_t) i].name);
        EXPECT_NEAR (second->getParameters()[i]->getValue(), first->getParameters()[i]->getValue(), 1.0e-3f);
    }

    for (const auto& m : moved)
        EXPECT_NEAR (findParameter (*second, m.name)->getValue(), m.value, 1.0e-3f) << m.name;
}

TEST_F (HostTest, CraftedStatesNeitherCrashNorHangTheHost)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    setParameter (*instance, "Drawbar 16'", 0.25f);

    // Found by attack: a stray quote before deep nesting crashed the host, a
    // processing instruction after text hung it, a text cut inside a UTF-8
    // sequence was read past its end.
    const auto cases = kestrum::test::textsFoundByAttack();

    // The host keeps the plug-in's own state, base64-coded, in an element of
    // its own state; the crafted blob takes the place of the plug-in's.
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (hostXml, nullptr);
    auto* componentState = hostXml->getChildByName ("IComponent");
    ASSERT_NE (componentState, nullptr);

    const auto restore = [&] (const juce::MemoryBlock& text)
    {
        componentState->deleteAllChildElements();
        componentState->addTextElement (kestrum::test::stateBlobOf (text).toBase64Encoding());
        juce::MemoryBlock crafted;
        juce::AudioProcessor::copyXmlToBinary (*hostXml, crafted);
        instance->setStateInformation (crafted.getData(), (int) crafted.getSize());
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (c.bytes);
        EXPECT_NEAR (findParameter (*instance, "Drawbar 16'")->getValue(), 0.25f, 1.0e-3f) << "nothing applied";
    }

    // The same road carries a good state to the plug-in.
    const juce::String good = "<Kestrum><Program><Parameter ID=\"sld_DB_16\" Value=\"0.75\"/></Program></Kestrum>";
    restore (juce::MemoryBlock (good.toRawUTF8(), good.getNumBytesAsUTF8()));
    EXPECT_NEAR (findParameter (*instance, "Drawbar 16'")->getValue(), 0.75f, 1.0e-3f);

    // The instance still plays.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    EXPECT_GT (rms (render (*instance, 8192, midi), 0, 4096, 4096), 1.0e-3f);
}

/** The plug-in's own view in a host window on the (virtual) display. */
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor != nullptr)
    {
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        kestrum::test::pumpMessages (300); // the plug-in's view comes up on its own thread, out of the host's sight
    }

    return editor;
}

TEST_F (HostTest, EditorOpensFollowsTheHostClosesAndOpensAgain)
{
    if (! kestrum::test::hasDisplay())
        GTEST_SKIP() << "the editor needs a display";

    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    const float values[] = { 0.25f, 0.7f };

    for (const float value : values)
    {
        SCOPED_TRACE (value);
        auto editor = openEditor (*instance);
        ASSERT_NE (editor, nullptr);

        // Our own editor, not the host's generic one, at its fixed size.
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (editor->getWidth(), 1024);
        EXPECT_EQ (editor->getHeight(), 512);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());

        // The host turns a parameter while the editor shows it; the editor takes the
        // value without sending another one back, and the sound goes on.
        setParameter (*instance, "Volume", value);
        setParameter (*instance, "Drawbar 16'", value);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        const auto played = render (*instance, 8192, midi);
        kestrum::test::pumpMessages (200); // time for a value sent back, which the host could not see coming

        EXPECT_FLOAT_EQ (findParameter (*instance, "Volume")->getValue(), value);
        EXPECT_FLOAT_EQ (findParameter (*instance, "Drawbar 16'")->getValue(), value);
        EXPECT_GT (rms (played, 0, 4096, 4096), 1.0e-3f);

        editor.reset();
        EXPECT_TRUE (kestrum::test::waitFor ([&] { return instance->getActiveEditor() == nullptr; }));
    }
}

TEST_F (HostTest, InstanceGoesCleanlyWithItsEditorJustOpenOrLongClosed)
{
    if (! kestrum::test::hasDisplay())
        GTEST_SKIP() << "the editor needs a display";

    // A second instance keeps the module loaded while the first goes.
    auto keeper = loadInstance();
    ASSERT_NE (keeper, nullptr);

    // Closed together: the view and the instance go while the editor's messages and
    // timers are still pending.
    {
        auto instance = loadInstance();
        ASSERT_NE (instance, nullptr);
        auto editor = openEditor (*instance);
        ASSERT_NE (editor, nullptr);
        setParameter (*instance, "Reverb Level", 0.6f);
        editor.reset();
        instance.reset();
        kestrum::test::pumpMessages (200);
    }

    // Closed first, the instance used on and deleted later.
    {
        auto instance = loadInstance();
        ASSERT_NE (instance, nullptr);
        openEditor (*instance).reset();
        kestrum::test::pumpMessages (100);
        setParameter (*instance, "Reverb Level", 0.2f);
        render (*instance, 4096);
        kestrum::test::pumpMessages (100);
        instance.reset();
        kestrum::test::pumpMessages (100);
    }

    // The keeper still plays.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    EXPECT_GT (rms (render (*keeper, 8192, midi), 0, 4096, 4096), 1.0e-3f);
}

// The plug-in as a validator drives it: create an instance, open its editor, close it,
// release the instance and unload the module, several times over (the JUCE environment
// of each round takes JUCE's VST3 hosting, and with it the module, down at its end).
// Whatever the plug-in leaves behind at its unload, a timer still running or an object
// leaked, JUCE reports as an assertion, which fails the test.
TEST (HostUnloadTest, EditorOpenedClosedAndModuleUnloadedRoundAfterRound)
{
    if (! kestrum::test::hasDisplay())
        GTEST_SKIP() << "the editor needs a display";

    ASSERT_TRUE (getBundle().isDirectory()) << getBundle().getFullPathName();

    for (int round = 1; round <= 5; ++round)
    {
        SCOPED_TRACE (round);
        const juce::ScopedJuceInitialiser_GUI juce;

        auto instance = loadInstance();
        ASSERT_NE (instance, nullptr);

        for (int opening = 0; opening < 2; ++opening)
        {
            auto editor = openEditor (*instance);
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getWidth(), 1024);
            setParameter (*instance, "Drawbar 16'", 0.1f * (float) (round + opening));
            editor.reset();
            kestrum::test::pumpMessages (50);
        }

        EXPECT_TRUE (stillPlays (*instance));
        instance.reset();
    }
}

namespace
{
juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // The plug-in keeps its settings below the user's application-data
    // folder: a fresh one for this run.
    const auto home = useFreshSettingsHome();

    // Every test starts and shuts down JUCE itself (see HostTest).
    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    const int result = RUN_ALL_TESTS();

    if (home != juce::File())
        home.deleteRecursively();

    return result;
}
