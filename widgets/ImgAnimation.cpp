/*
 * Maps a 0..1 position to a filmstrip frame and paints that frame at its own size in the top-left
 * corner.
 */
#include "widgets/ImgAnimation.h"

ImgAnimation::ImgAnimation (const juce::Image& image, int frameCount)
    : filmstrip (image, frameCount)
{
}

void ImgAnimation::setPosition (float newPosition)
{
    position = newPosition;
    const int frameCount = filmstrip.getFrameCount();
    // The result is truncated and then clamped. With 10 frames, position 0.5 gives 9 x 0.5 = 4.5,
    // which is frame 4; positions below 0 or above 1 stay at the ends.
    currentFrame = juce::jlimit (0, frameCount - 1, (int) (((float) frameCount - 1.0f) * newPosition));

    if (frameCount >= 2)
        repaint();
}

void ImgAnimation::paint (juce::Graphics& g)
{
    if (! filmstrip.getImage().isValid())
    {
        g.fillAll (juce::Colour (0xff000000));
        return;
    }

    filmstrip.drawFrame (g, currentFrame, { 0, 0, filmstrip.getFrameWidth(), filmstrip.getFrameHeight() });
}
