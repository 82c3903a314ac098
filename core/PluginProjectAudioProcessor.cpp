#include "PluginProjectAudioProcessor.h"

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor() = default;

void PluginProjectAudioProcessor::prepareToPlay (double, int) {}
void PluginProjectAudioProcessor::releaseResources() {}

bool PluginProjectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().isDisabled()
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void PluginProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* PluginProjectAudioProcessor::createEditor() { return nullptr; }
bool PluginProjectAudioProcessor::hasEditor() const { return false; }

const juce::String PluginProjectAudioProcessor::getName() const { return JucePlugin_Name; }
bool PluginProjectAudioProcessor::acceptsMidi() const { return true; }
bool PluginProjectAudioProcessor::producesMidi() const { return false; }
bool PluginProjectAudioProcessor::isMidiEffect() const { return false; }
double PluginProjectAudioProcessor::getTailLengthSeconds() const { return 0.0; }

int PluginProjectAudioProcessor::getNumPrograms() { return 1; }
int PluginProjectAudioProcessor::getCurrentProgram() { return 0; }
void PluginProjectAudioProcessor::setCurrentProgram (int) {}
const juce::String PluginProjectAudioProcessor::getProgramName (int) { return {}; }
void PluginProjectAudioProcessor::changeProgramName (int, const juce::String&) {}

void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void PluginProjectAudioProcessor::setStateInformation (const void*, int) {}
