/*
 * afterDelay turns the delay into an absolute due time on the wrapping millisecond counter. arm
 * schedules a JUCE timer for whatever time remains. When the timer fires, the step is dropped if
 * the owner is gone, re-armed if the due time is still ahead, or else run.
 */
#include "widgets/DelayedCall.h"

void DelayedCall::afterDelay (juce::Component& owner, int milliseconds, std::function<void()> step)
{
    const auto due = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    arm (juce::Component::SafePointer<juce::Component> (&owner), due, std::move (step));
}

void DelayedCall::arm (juce::Component::SafePointer<juce::Component> owner, juce::uint32 due,
                       std::function<void()> step)
{
    // Signed difference, so that the wrap of the millisecond counter does no harm.
    const auto remaining = (int) (due - juce::Time::getMillisecondCounter());

    juce::Timer::callAfterDelay (juce::jmax (0, remaining), [owner, due, step = std::move (step)]() mutable {
        if (owner == nullptr)
            return;

        // An early firing re-arms with the same due time instead of running the step, so the step
        // never runs before it is due.
        if ((int) (due - juce::Time::getMillisecondCounter()) > 0)
            arm (owner, due, std::move (step));
        else
            step();
    });
}
