#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace QorStandalone
{
/** A stand-in audio device that only describes a format: sample rate, block
    size and the number of active input and output channels. The plug-in holder
    hands it to JUCE's AudioProcessorPlayer, which reads nothing else from a
    device, so that the processor is always prepared for the holder's configured
    outputs, whatever number of outputs the real device has active at the moment
    (JACK reports none or one while its ports are still being connected; a mono
    device has one). It opens, plays and owns nothing.

    Written and read on the audio device's thread (in audioDeviceAboutToStart),
    owned by the holder. */
class DeviceFormat : public juce::AudioIODevice
{
public:
    DeviceFormat();

    /** Takes rate, block size and inputs from the device; outputs as given. */
    void describe (juce::AudioIODevice& device, int numOutputChannels);
    void describe (double newSampleRate, int newBufferSize, const juce::BigInteger& activeInputs, int numOutputChannels);

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate = 44100.0;
    int bufferSize = 512;
    juce::BigInteger inputs, outputs;
};
} // namespace QorStandalone
