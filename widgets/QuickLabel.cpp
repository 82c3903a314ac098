#include "widgets/QuickLabel.h"

#include <cmath>

QuickLabel::QuickLabel (const juce::String& text, int y, juce::Colour textColour)
    : juce::Label ({}, {})
{
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    setText (text, juce::dontSendNotification);

    const auto labelFont = getFont();
    setBounds (5, y, (int) std::ceil (labelFont.getStringWidthFloat (text)), (int) (labelFont.getHeight() + 2.0f));
    setDescription (text);
}
