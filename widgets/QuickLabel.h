#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A one-line hint label at x = 5, sized to its text, on a transparent background. */
class QuickLabel : public juce::Label
{
public:
    QuickLabel (const juce::String& text, int y, juce::Colour textColour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickLabel)
};
