#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical segmented level meter: a column of equal segments (green, then yellow,
    then red by default) lit from the bottom up, or from the top down when reversed, in
    proportion to the level, with the next segment partly lit and an optional peak-hold
    segment.

    Message thread only. The owner drives it with setLevel, which repaints; the meter runs
    no timer, so the peak hold lasts a number of paints (setHoldTime), not a time.
*/
class QorVuMeter2 : public juce::Component
{
public:
    QorVuMeter2();

    /** Green, yellow and red segment counts, from the first lit segment on; a negative
        count adds none of that colour. */
    void setSegments (int green, int yellow, int red);

    void setBackgroundColour (juce::Colour colour) { backgroundColour = colour; }
    void setLinearScale (bool shouldBeLinear) { linearScale = shouldBeLinear; }
    void setReversed (bool shouldBeReversed) { reversed = shouldBeReversed; }
    void setHoldPeak (bool shouldHoldPeak) { holdPeak = shouldHoldPeak; }

    /** The decibel range of the logarithmic scale. */
    void setRange (float dbMinimum, float dbMaximum);

    /** The peak hold in paints: 25 when n < 1, else min (n, 10) x 25. */
    void setHoldTime (int n);

    /** Sets the level from a value 0..1 (clamped; not a number counts as 0), mapped
        through the decibel range unless the scale is linear, and repaints. A range whose
        ends are equal cannot be mapped: such a meter shows the value on the linear scale. */
    void setLevel (double x);

    float getLevel() const noexcept { return level; }
    int getHoldTime() const noexcept { return holdTime; }
    const juce::Array<juce::Colour>& getSegmentColours() const noexcept { return segmentColours; }

    void paint (juce::Graphics& g) override;

private:
    juce::Array<juce::Colour> segmentColours;
    bool linearScale = false;
    bool reversed = false;
    bool holdPeak = false;
    float peakLevel = 0.0f;
    float peakY = 0.0f;
    float level = 0.0f;
    float dbMin = -60.0f;
    float dbMax = 0.0f;
    juce::Colour backgroundColour { 0xff000000 };
    juce::Colour peakColour;
    int holdCounter = 0;
    int holdTime = 25;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorVuMeter2)
};
