/*
 * Returns JUCE's stack backtrace as the crash stack; the platform data goes unused.
 */
#include "CrashStack.h"

juce::String describeCrashStack (void*)
{
    return juce::SystemStats::getStackBacktrace();
}
