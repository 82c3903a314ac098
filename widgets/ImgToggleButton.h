#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/Filmstrip.h"

/** A latching or momentary button drawn from a filmstrip, scaled to its bounds.

    A latch flips its JUCE toggle state on each release (listeners and onClick hear it)
    and shows frame 0 off and the last frame on (with 3 or more frames, frame 1 while
    held). A momentary button always uses 2 frames: frame 1 while pressed, 0 at rest,
    and calls juce::Button::onClick on each release.
*/
class ImgToggleButton : public juce::ToggleButton
{
public:
    ImgToggleButton (const juce::Image& filmstrip, int frameCount, bool latch, bool reversed);

    /** Called on a right-button release (nothing else happens then). */
    std::function<void (const juce::MouseEvent&)> onRightClick;

    /** Called after every other release has been handled. */
    std::function<void (const juce::MouseEvent&)> onMouseUp;

    bool isLatch() const noexcept { return latch; }
    bool isPressed() const noexcept { return pressed; }
    int getCurrentFrame() const noexcept { return currentFrame; }

    /** The filmstrip frame that the next paint draws. */
    int getFrameToDraw();

    const Filmstrip& getFilmstrip() const noexcept { return filmstrip; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    bool latch = false;
    bool pressed = false;
    bool reversed = false;
    Filmstrip filmstrip;
    int currentFrame = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgToggleButton)
};
