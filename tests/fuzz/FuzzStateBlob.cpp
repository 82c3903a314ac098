// A host's saved state, whatever its bytes, through the processor's
// setStateInformation, then saved again.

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    processor->setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
