#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** Picks one of several pictures by sliding a horizontal filmstrip sideways: the frames
    lie side by side in one image, the component shows one frame, the user drags the strip
    and, 200 ms after the movement settles, the strip glides to the nearest whole frame.
    Optional arrow heads at the sides show that more frames lie left or right.

    Message thread only. onChange is told each new index that the user's movement (a drag
    or a sideways wheel) produces; setValue moves the strip by the same wait-then-glide path without a report.
    The settle timer and the glide are the selector's own and stop with it.

    A frame count below 1 counts as 1 (the whole image is one frame); setValue clamps its
    argument to 0..1, so the strip never glides past its ends.
*/
class QorImageSlideSelector : public juce::Viewport
    , private juce::Timer
{
public:
    static constexpr int kSettleMs = 200;

    QorImageSlideSelector (const juce::Image& filmstrip, int frameCount);
    ~QorImageSlideSelector() override;

    std::function<void (int index)> onChange;

    /** Arrow heads from now on, in that colour. */
    void showArrows (juce::Colour colour);

    /** Selects frame (int) ((frame count - 1) x value) for a value clamped to 0..1 and
        glides there after the settle time; reports nothing. */
    void setValue (double value);

    int getIndex() const noexcept { return index; }
    int getFrameCount() const noexcept { return frameCount; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    bool isSnapping();
    juce::ImageComponent& getStrip() noexcept { return strip; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paintOverChildren (juce::Graphics& g) override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    void timerCallback() override;

    int index = 0;
    int frameCount = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    bool userMoved = true;
    bool arrowsShown = false;
    juce::Colour arrowColour { 0xffffffff };
    juce::ImageComponent strip;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorImageSlideSelector)
};
