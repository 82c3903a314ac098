#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat horizontal slider: a dark rounded track with a rounded thumb in the slider
    colour. In mobile style a drag first decides whether it is a vertical gesture (left
    to an enclosing scroll view) or a horizontal one (moves the slider). */
class QorCustomSlider : public juce::Slider
{
public:
    static constexpr int kDragThreshold = 2;

    enum Gesture
    {
        undecided = 0,
        vertical = 1,
        horizontal = 2
    };

    QorCustomSlider (int width, int height, bool mobileStyle);

    void setSliderColour (juce::Colour colour);
    juce::Colour getSliderColour() const noexcept { return sliderColour; }

    int getGesture() const noexcept { return gesture; }

    /** The thumb's left edge for a value; the start of the track when the range is empty. */
    static float thumbXForValue (double value, double minimum, double maximum, int trackWidth, int thumbWidth);

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    int dragThreshold = kDragThreshold;
    bool mobileStyle = false;
    juce::Colour sliderColour { 0xffa0a0a0 };
    int trackWidth = 0;
    int thumbWidth = 0;
    int gesture = undecided;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorCustomSlider)
};
