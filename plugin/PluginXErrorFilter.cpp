/*
 * On systems other than Linux and BSD, installing does nothing and isInChain always reports false.
 */
#include "PluginXErrorFilter.h"

#include <juce_core/juce_core.h>

#if ! (JUCE_LINUX || JUCE_BSD)

void PluginXErrorFilter::installForJuceDisplay() {}
void PluginXErrorFilter::installFor (_XDisplay*) {}
bool PluginXErrorFilter::isInChain() { return false; }

#endif
