/*
 * Drives a ToggleButton from its own mouse handlers. A press marks the button pressed and shows
 * the held frame; a release flips a latch or fires a momentary click. getFrameToDraw then picks
 * the frame at each paint, mirrored when the button is reversed.
 */
#include "widgets/ImgToggleButton.h"

ImgToggleButton::ImgToggleButton (const juce::Image& image, int frameCount, bool isLatch, bool isReversed)
    : latch (isLatch)
    , reversed (isReversed)
    , filmstrip (image, isLatch ? frameCount : 2)
{
    if (image.isValid())
        setSize (filmstrip.getFrameWidth(), filmstrip.getFrameHeight());
}

void ImgToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // A right-button press leaves the state untouched; the matching release goes only to
    // onRightClick.
    if (e.mods.isRightButtonDown())
        return;

    pressed = true;

    if (latch && filmstrip.getFrameCount() < 3)
        return;

    currentFrame = 1;
    repaint();
}

void ImgToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick (e);

        return;
    }

    pressed = false;
    // Toggle listeners, onClick and onMouseUp can each delete the button, so every later step
    // checks this pointer first.
    juce::Component::SafePointer<ImgToggleButton> safeThis (this);

    if (latch)
    {
        setToggleState (! getToggleState(), juce::sendNotification);

        if (safeThis == nullptr)
            return;

        // With 3 frames, the on state shows frame 2 and the off state shows frame 0.
        currentFrame = (filmstrip.getFrameCount() - 1) * (getToggleState() ? 1 : 0);
    }
    else
    {
        currentFrame = 0;

        if (onClick)
            onClick();

        if (safeThis == nullptr)
            return;
    }

    if (onMouseUp)
        onMouseUp (e);

    if (safeThis != nullptr)
        repaint();
}

int ImgToggleButton::getFrameToDraw()
{
    // At rest a latch follows its toggle state, so a state set from outside shows at the next
    // paint.
    if (latch && ! pressed)
        currentFrame = (filmstrip.getFrameCount() - 1) * (getToggleState() ? 1 : 0);

    return reversed ? filmstrip.getFrameCount() - 1 - currentFrame : currentFrame;
}

void ImgToggleButton::paint (juce::Graphics& g)
{
    filmstrip.drawFrame (g, getFrameToDraw(), getLocalBounds());
}
