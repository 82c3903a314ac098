/*
 * Fills the format device's fields: one overload copies rate, block size and active inputs from a
 * real device, while the output count always comes from the caller.
 */
#include "DeviceFormat.h"

namespace QorStandalone
{
DeviceFormat::DeviceFormat()
    : AudioIODevice ("Kestrum device format", "Kestrum")
{
}

void DeviceFormat::describe (juce::AudioIODevice& device, int numOutputChannels)
{
    describe (device.getCurrentSampleRate(), device.getCurrentBufferSizeSamples(), device.getActiveInputChannels(),
              numOutputChannels);
}

void DeviceFormat::describe (double newSampleRate, int newBufferSize, const juce::BigInteger& activeInputs,
                             int numOutputChannels)
{
    sampleRate = newSampleRate;
    bufferSize = newBufferSize;
    inputs = activeInputs;
    outputs.clear();
    // Outputs become channels 0 to n-1, so 2 sets bits 0 and 1; a negative count clears all.
    outputs.setRange (0, juce::jmax (0, numOutputChannels), true);
}
} // namespace QorStandalone
