#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A text value that travels with a parameter id through programs and the
    plug-in state: getValue is asked when a program or the state is written
    (the entry then carries "ValueString" and "Value" = "-1"), setValue receives
    the stored "ValueString" when one is read. */
struct StringValueBinding
{
    juce::String id;
    std::function<juce::String()> getValue;
    std::function<void (const juce::String&)> setValue;
};
