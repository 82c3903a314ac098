#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-state switch drawn as an 80-pixel rocker with the caption of the current
    state on its active half; the rest of the component shows the background colour.
    Every release but a right-button one flips it (JUCE toggle state, with notification). */
class QorRockerSwitch : public juce::ToggleButton
{
public:
    static constexpr int kRockerWidth = 80;

    explicit QorRockerSwitch (const juce::String& name);

    void setColours (juce::Colour background, juce::Colour switchColour, juce::Colour text);
    void setLabels (const juce::String& offCaption, const juce::String& onCaption);

    /** The rocker's rectangle (0, 0, 80, height), for its drop shadow. */
    juce::Path getShadowShape() const;

    void mouseUp (const juce::MouseEvent& e) override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String offLabel { "OFF" };
    juce::String onLabel { "ON" };
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour switchColour { 0xffa0a0a0 };
    juce::Colour textColour { 0xff000000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorRockerSwitch)
};
