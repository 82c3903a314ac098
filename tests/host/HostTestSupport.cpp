/*
 * Finds the plug-in bundle, reads its description and loads instances of it through JUCE's VST3
 * hosting, then gives tests small helpers around a loaded instance. loadInstance builds on
 * describeBundle, which builds on getBundle and the platform's choice of file. The parameter
 * helpers look parameters up by display name. render hands the whole MIDI buffer to the first
 * block only. HostTest checks before each test that the bundle folder exists.
 */
#include "HostTestSupport.h"

#include "HostTestPlatform.h"

#include <cstdlib>

namespace kestrum::host
{
juce::File getBundle()
{
    // An empty variable counts as unset, so the path compiled in as KESTRUM_VST3_BUNDLE is used.
    if (const auto* path = std::getenv ("KESTRUM_VST3_BUNDLE"); path != nullptr && *path != 0)
        return juce::File (juce::String::fromUTF8 (path));

    return juce::File (KESTRUM_VST3_BUNDLE);
}

std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, getPluginFileOfBundle (getBundle()).getFullPathName());

    if (found.isEmpty())
        return {};

    // Only the first type the file yields is used; it is copied out because the local array owns
    // the found descriptions.
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

std::unique_ptr<juce::AudioPluginInstance> loadInstance()
{
    auto description = describeBundle();

    if (description == nullptr)
    {
        ADD_FAILURE() << "no plug-in found in " << getBundle().getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, kSampleRate, kBlockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "the plug-in did not load: " << error;
        return {};
    }

    // No inputs and two outputs at the test rate are set before preparing, so every block render
    // passes has two channels of at most kBlockSize samples.
    instance->setPlayConfigDetails (0, 2, kSampleRate, kBlockSize);
    instance->prepareToPlay (kSampleRate, kBlockSize);
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (128) == name)
            return parameter;

    return nullptr;
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float value)
{
    auto* parameter = findParameter (instance, name);
    // In a void function ASSERT_NE returns early, so an unknown name fails the test without
    // dereferencing null.
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (value);
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int numSamples, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> result (2, numSamples);
    juce::AudioBuffer<float> block (2, kBlockSize);

    for (int start = 0; start < numSamples; start += kBlockSize)
    {
        // The last block can be shorter: 44100 samples give 172 blocks of 256 and a final one of
        // 68.
        const int n = juce::jmin (kBlockSize, numSamples - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        instance.processBlock (block, midi);
        // Cleared after the first block, so each event reaches the processor once, at its sample
        // position within that block.
        midi.clear();

        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, start, block, ch, 0, n);
    }

    return result;
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int n)
{
    return buffer.getRMSLevel (channel, start, n);
}

bool stillPlays (juce::AudioPluginInstance& instance)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const bool plays = rms (render (instance, 8192, midi), 0, 4096, 4096) > 1.0e-3f;

    juce::MidiBuffer release;
    // The note-off keeps the key from sounding on into later renders of the same instance.
    release.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    render (instance, kBlockSize, release);
    return plays;
}

void HostTest::SetUp()
{
    ASSERT_TRUE (getBundle().isDirectory()) << getBundle().getFullPathName();
}
} // namespace kestrum::host
