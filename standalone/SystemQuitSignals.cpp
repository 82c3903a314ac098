/*
 * Empty quit-signal methods for every platform but Linux and BSD, so install and remove do
 * nothing.
 */
#include "SystemQuitSignals.h"

#include <juce_core/juce_core.h>

#if ! (JUCE_LINUX || JUCE_BSD)

namespace QorStandalone
{
SystemQuitSignals::~SystemQuitSignals() = default;
void SystemQuitSignals::install() {}
void SystemQuitSignals::remove() {}
} // namespace QorStandalone

#endif
