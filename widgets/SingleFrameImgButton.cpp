/*
 * Draws the image stretched to the bounds at a fixed opacity and calls onClick on each release
 * that was not dragged.
 */
#include "widgets/SingleFrameImgButton.h"

SingleFrameImgButton::SingleFrameImgButton (const juce::Image& picture, float pictureOpacity)
    : image (picture)
    , opacity (pictureOpacity)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SingleFrameImgButton::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

void SingleFrameImgButton::paint (juce::Graphics& g)
{
    // An invalid image paints nothing, but the button can still be clicked.
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (opacity);
    g.drawImage (image, getLocalBounds().toFloat());
}
