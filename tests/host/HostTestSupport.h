#pragma once

// What the VST3 host tests share: the bundle under test, loading it through JUCE's
// VST3 hosting as a host would, its parameters by name, rendering blocks, and the
// fixture that gives every test a JUCE environment of its own.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrum::host
{
constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 256;

/** The bundle built beside this test, or the one KESTRUM_VST3_BUNDLE names (the
    Windows build's run script passes the bundle's Windows path under Wine). */
juce::File getBundle();

/** The bundle's description as JUCE's VST3 hosting reads it, or nullptr. */
std::unique_ptr<juce::PluginDescription> describeBundle();

/** A new instance of the plug-in, prepared for stereo output at kSampleRate and
    kBlockSize; nullptr (and a test failure) when it does not load. */
std::unique_ptr<juce::AudioPluginInstance> loadInstance();

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);
void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float value);

/** Renders numSamples of audio, sending the events of `midi` with the first block. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int numSamples, juce::MidiBuffer midi = {});

float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int n);

/** True when the instance still makes sound for a key. */
bool stillPlays (juce::AudioPluginInstance& instance);

/** A JUCE environment for one test, shut down at its end as a host's is when it
    quits: JUCE's VST3 hosting keeps the plug-in's module loaded until then, so
    every test ends with the module's exit and unload, and whatever the plug-in
    leaves running at that point (a timer, a handler, a thread) shows in that
    test's log. */
class HostTest : public ::testing::Test
{
protected:
    void SetUp() override;

private:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace kestrum::host
