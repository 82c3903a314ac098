#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** A clickable picture, drawn scaled to its bounds at a fixed opacity. */
class SingleFrameImgButton : public juce::Component
{
public:
    SingleFrameImgButton (const juce::Image& image, float opacity);

    /** Called on each release that was not dragged, with any mouse button. */
    std::function<void()> onClick;

    float getOpacity() const noexcept { return opacity; }

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    float opacity = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleFrameImgButton)
};
