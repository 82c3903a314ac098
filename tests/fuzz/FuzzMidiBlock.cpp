// MIDI, whatever its bytes, into the processor's audio block. The input is a
// list of events, each a length byte (1 to 16 bytes follow), a sample position
// byte and the event's bytes; the first byte sets the block length.

#include "FuzzSupport.h"
#include "core/PluginProjectAudioProcessor.h"

#include <cstdint>

namespace
{
PluginProjectAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kestrum::fuzz::initialiseEnvironment();
    processor = new PluginProjectAudioProcessor();
    processor->setPlayConfigDetails (0, 2, 44100.0, 256);
    processor->prepareToPlay (44100.0, 256);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const int numSamples = 1 + data[0];
    juce::MidiBuffer midi;
    size_t pos = 1;

    while (pos + 2 <= size)
    {
        const auto length = (size_t) (data[pos] % 16) + 1;
        const int samplePosition = data[pos + 1] % numSamples;
        pos += 2;

        if (pos + length > size)
            break;

        midi.addEvent (data + pos, (int) length, samplePosition);
        pos += length;
    }

    juce::AudioBuffer<float> buffer (2, numSamples);
    processor->processBlock (buffer, midi);
    return 0;
}
