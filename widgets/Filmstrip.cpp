/*
 * Cuts one vertical strip image into equal frames once, at construction, and draws a chosen frame
 * scaled into any destination rectangle.
 */
#include "widgets/Filmstrip.h"

Filmstrip::Filmstrip (const juce::Image& strip, int count)
    : image (strip)
    , frameCount (juce::jmax (1, count))
{
    if (image.isValid())
    {
        frameWidth = image.getWidth();
        // This is integer division, so a 301-pixel strip of 3 frames gives 100-pixel frames and
        // the last pixel row is never drawn.
        frameHeight = image.getHeight() / frameCount;
    }
}

juce::Rectangle<int> Filmstrip::getFrameArea (int frame) const noexcept
{
    return { 0, frame * frameHeight, frameWidth, frameHeight };
}

void Filmstrip::drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> destination) const
{
    if (! image.isValid() || frame < 0 || frame >= frameCount || frameWidth <= 0 || frameHeight <= 0)
        return;

    const auto source = getFrameArea (frame);
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}
