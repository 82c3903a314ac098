#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat rotary knob: a filled disc with a rim, a pointer notch on the outer 30 % of
    the radius and a small caption inside. The knob is its own look and feel, which
    holds its three colours (disc, rim, notch); the component's colour table is not
    used for drawing. */
class QorCustomKnob : public juce::Slider
    , public juce::LookAndFeel_V4
{
public:
    explicit QorCustomKnob (const juce::String& name);
    ~QorCustomKnob() override;

    // Calls on the knob mean the component; the drawing colours go through setKnobColour.
    using juce::Slider::findColour;
    using juce::Slider::setColour;

    /** Sets one of the drawing colours (Slider::backgroundColourId, textBoxOutlineColourId,
        thumbColourId, textBoxTextColourId) on the knob's own look and feel. */
    void setKnobColour (int colourId, juce::Colour colour);
    juce::Colour getKnobColour (int colourId) const;

    void setInnerLabel (const juce::String& caption);
    const juce::String& getInnerLabel() const noexcept { return innerLabel; }

    /** The disc's circle in the knob's own coordinates, for its drop shadow. */
    juce::Path getShadowShape() const;

    /** The disc's radius for a slider area (min of the integer halves, minus 4). */
    static float radiusFor (int width, int height);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    juce::String innerLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorCustomKnob)
};
