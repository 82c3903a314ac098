/*
 * Paints the background image and then the needle frame that setValue chose, both at the top-left
 * corner.
 */
#include "widgets/NeedleVuMeter.h"

NeedleVuMeter::NeedleVuMeter (const juce::Image& backgroundImage, const juce::Image& needleFilmstrip, int frameCount)
    : background (backgroundImage)
    , needle (needleFilmstrip, frameCount)
{
}

void NeedleVuMeter::setValue (float value)
{
    // E.g. 64 frames and value 0.5: 63 x 0.5 = 31.5, truncated to frame 31.
    currentFrame = (int) ((float) (needle.getFrameCount() - 1) * value);
    repaint();
}

void NeedleVuMeter::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    needle.drawFrame (g, currentFrame, { 0, 0, needle.getFrameWidth(), needle.getFrameHeight() });
}
