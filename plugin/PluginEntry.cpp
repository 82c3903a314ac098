// The plug-in module's entry: JUCE's plug-in client calls this to create the
// processor for every instance a host makes.

#include "core/PluginProjectAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProjectAudioProcessor();
}
