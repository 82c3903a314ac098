/*
 * Holds a list of segment colours and a level already mapped to 0..1. paint turns them into lit
 * segments: n x level full segments, the next one drawn at the fractional remainder, and then the
 * held peak. paint also updates the peak-hold members itself, so the hold is counted in paints.
 */
#include "widgets/QorVuMeter2.h"

#include <cmath>

namespace
{
juce::Colour segmentColour (juce::Colour source, float brightness)
{
    // The constructor limits the brightness to 1.
    return juce::Colour (source.getHue(), source.getSaturation(), brightness, source.getAlpha());
}
} // namespace

QorVuMeter2::QorVuMeter2()
{
    // Seven green, two yellow and one red: ten segments.
    setSegments (7, 2, 1);
}

void QorVuMeter2::setSegments (int green, int yellow, int red)
{
    segmentColours.clearQuick();

    for (int i = 0; i < green; ++i)
        segmentColours.add (segmentColour (juce::Colours::green, 0.7f));

    for (int i = 0; i < yellow; ++i)
        segmentColours.add (segmentColour (juce::Colours::yellow, 0.8f));

    for (int i = 0; i < red; ++i)
        segmentColours.add (segmentColour (juce::Colours::red, 1.1f));
}

void QorVuMeter2::setRange (float dbMinimum, float dbMaximum)
{
    dbMin = dbMinimum;
    dbMax = dbMaximum;
}

void QorVuMeter2::setHoldTime (int n)
{
    // For example, 0 gives 25 paints, 4 gives 100 and 20 gives 250.
    holdTime = n < 1 ? 25 : juce::jmin (n, 10) * 25;
}

void QorVuMeter2::setLevel (double x)
{
    level = std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, (float) x);

    // With the default -60..0 range, an input of 0.1 is -20 dB and maps to (-20 + 60) / 60 =
    // 0.667.
    if (! linearScale && dbMax != dbMin)
    {
        const auto db = 20.0f * std::log10 (level); // -inf for 0, which the limit below takes to dbMin
        level = (juce::jmin (dbMax, juce::jmax (dbMin, db)) - dbMin) / (dbMax - dbMin);
    }

    repaint();
}

void QorVuMeter2::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const int n = segmentColours.size();

    g.fillAll (backgroundColour);

    if (n > 0)
    {
        const auto s = h / (float) n;
        // With 10 segments and level 0.35, k is 3 full segments and the fourth is drawn at alpha
        // 0.5. At level 1, k equals n and there is no partial segment.
        const auto k = (int) ((float) n * level);
        const auto f = (float) n * level - (float) k;
        const auto segmentTop = [&] (int i) { return reversed ? (float) i * s : h - (float) (i + 1) * s; };

        const auto drawSegment = [&] (float y, juce::Colour colour) {
            g.setColour (colour);
            g.fillRect (0.0f, y, w, s);
            g.setColour (backgroundColour);
            // A background line along each segment's top edge keeps the segments apart.
            g.drawLine (1.0f, y, w - 1.0f, y, 2.0f);
        };

        for (int i = 0; i < juce::jmin (k, n); ++i)
            drawSegment (segmentTop (i), segmentColours.getReference (i));

        // The peak marks the partly lit segment, or the last segment when all are full.
        const int litIndex = juce::jmin (k, n - 1);
        const auto litY = segmentTop (litIndex);

        if (k < n)
            drawSegment (litY, segmentColours.getReference (k).withAlpha (f));

        if (holdPeak)
        {
            // A new peak restarts the hold. After holdTime + 1 further paints it is cleared, so
            // the next level sets it again.
            if (level > peakLevel)
            {
                holdCounter = 0;
                peakLevel = level;
                peakY = litY;
                peakColour = segmentColours.getReference (litIndex);
            }

            if (peakLevel > 0.0001f)
                drawSegment (peakY, peakColour.withAlpha (1.0f));

            if (++holdCounter > holdTime)
            {
                holdCounter = 0;
                peakLevel = 0.0f;
            }
        }
    }

    g.setColour (backgroundColour.brighter (0.4f));
    g.drawRect (0.0f, 0.0f, w, h, 1.0f);
}
