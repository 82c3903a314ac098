#include "widgets/QuickLabel.h"

#include <cmath>

QuickLabel::QuickLabel (const juce::String& text, int y, juce::Colour textColour)
    : juce::Label ({}, {})
{
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    setText (text, juce::dontSendNotification);
    // The label is exactly as wide as its text: without side borders the text keeps its
    // natural width instead of being squeezed into a box 10 pixels narrower.
    setBorderSize (juce::BorderSize<int> (1, 0, 1, 0));

    const auto labelFont = getFont();
    setBounds (5, y, (int) std::ceil (labelFont.getStringWidthFloat (text)), (int) (labelFont.getHeight() + 2.0f));
    setDescription (text);
}
