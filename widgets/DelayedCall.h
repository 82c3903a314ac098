#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** One-shot delayed steps of a component, run on the message thread.

    The step runs no sooner than the given delay (JUCE 7.0.5's timer thread may fire a
    freshly started timer early, by the time it had already been waiting) and not at all
    when the component has been deleted in the meantime: the component is held through
    a safe pointer.
*/
class DelayedCall
{
public:
    static void afterDelay (juce::Component& owner, int milliseconds, std::function<void()> step);

private:
    static void arm (juce::Component::SafePointer<juce::Component> owner, juce::uint32 due,
                     std::function<void()> step);
};
