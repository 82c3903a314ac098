#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-axis controller: a knob image dragged over an optional background image,
    reporting two values from 0 to 1 (y grows downwards).

    Message thread only. Every press, drag and release moves the knob's centre to the
    mouse (within its travel) and calls onChange; press and release then call
    onMouseButton. setValues places the knob without a report.

    The knob travels from the margin to W - knobWidth / 2 - 2 x margin (halves in integer
    division); a pad too small for its knob and margins (no travel) keeps its knob at the
    margin and reports 0 on that axis.
*/
class QorPadXY : public juce::Component
{
public:
    QorPadXY (const juce::Image& backgroundImage, const juce::Image& knobImage, int marginX, int marginY);

    std::function<void (float x, float y)> onChange;
    std::function<void (const juce::MouseEvent&)> onMouseButton;

    /** Places the knob for the values; not limited to 0..1. */
    void setValues (float x, float y);

    juce::Point<int> getKnobPosition() const noexcept { return { knobX, knobY }; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    int spanX() const noexcept;
    int spanY() const noexcept;
    void moveKnobTo (juce::Point<int> mouse);

    juce::Image background;
    juce::Image knob;
    int knobX = 0;
    int knobY = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
    int knobWidth = 0;
    int knobHeight = 0;
    int marginX = 0;
    int marginY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPadXY)
};
