/*
 * Checks how QorVuMeter2 draws a column of ten coloured segments for a level, by snapshotting a 20
 * x 100 meter and testing the centre pixel of each segment against black overlaid with the segment
 * colour at the expected alpha. The cases cover the dB and linear mappings, reversed drawing, the
 * peak hold counted in paints, the hold-time clamp and a meter without segments.
 */
#include <gtest/gtest.h>

#include <limits>

#include "widgets/QorVuMeter2.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// Segment colours written out by hand: green, yellow and red at brightness 0.7, 0.8 and 1.
const juce::Colour kGreen (0xff00b300);
const juce::Colour kYellow (0xffcccc00);
const juce::Colour kRed (0xffff0000);
const juce::Colour kBlack (0xff000000);

constexpr int kWidth = 20;
constexpr int kHeight = 100; // ten segments of 10 pixels

// The middle of segment i, counted from the first lit one.
juce::Point<int> segmentCentre (int i, bool reversed = false)
{
    // Segments count from the bottom, or from the top when reversed: i = 0 covers y 90..99
    // normally and y 0..9 reversed, and the centre is 5 pixels in.
    const int top = reversed ? i * 10 : kHeight - (i + 1) * 10;
    return { kWidth / 2, top + 5 };
}

juce::Colour expectedSegment (int i, float alpha)
{
    // Indices 0..6 are green, 7 and 8 yellow and 9 red, the seven, two and one of the defaults.
    const auto full = i < 7 ? kGreen : (i < 9 ? kYellow : kRed);
    // The background is black here, so a segment at alpha a shows as black with its colour laid
    // over at a.
    return kBlack.overlaidWith (full.withAlpha (alpha));
}

struct Meter
{
    Meter()
    {
        meter.setSize (kWidth, kHeight);
    }

    QorVuMeter2 meter;
};
} // namespace

TEST (QorVuMeter2, DefaultSegmentsAreSevenGreenTwoYellowOneRed)
{
    QorVuMeter2 meter;
    const auto& colours = meter.getSegmentColours();
    ASSERT_EQ (colours.size(), 10);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (coloursNear (colours[i], expectedSegment (i, 1.0f), 2)) << i << ": " << colours[i].toDisplayString (true);

    // A negative green count gives no green segments, leaving two yellow ones and no red.
    meter.setSegments (-1, 2, 0);
    ASSERT_EQ (meter.getSegmentColours().size(), 2);
    EXPECT_TRUE (coloursNear (meter.getSegmentColours()[0], kYellow, 2));
}

TEST (QorVuMeter2, LevelLightsSegmentsFromTheBottomWithThePartialOneAbove)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // Worked: 0.5 is 20 log10 0.5 = -6.02 dB, which on -60..0 maps to 53.98 / 60 = 0.8997, so 8
    // full segments and the ninth at 0.997; 0.1 is -20 dB, 40 / 60 = 0.667, so 6 full and the
    // seventh at 0.667; a linear 0.25 is 2.5 segments; an empty dB range falls back to linear, so
    // 0.3 lights exactly 3.
    const struct
    {
        const char* what;
        bool linear;
        float dbMin, dbMax;
        double value;
        float level;   // after the mapping
        int fullyLit;  // segments drawn in full
        float partial; // alpha of the next one
    } cases[] = {
        { "half scale is -6 dB", false, -60.0f, 0.0f, 0.5, 0.8997f, 8, 0.997f },
        { "0.1 is -20 dB of 60", false, -60.0f, 0.0f, 0.1, 0.6667f, 6, 0.667f },
        { "-60 dB shows nothing", false, -60.0f, 0.0f, 0.001, 0.0f, 0, 0.0f },
        { "silence", false, -60.0f, 0.0f, 0.0, 0.0f, 0, 0.0f },
        { "negative value", false, -60.0f, 0.0f, -0.5, 0.0f, 0, 0.0f },
        { "not a number", false, -60.0f, 0.0f, nan, 0.0f, 0, 0.0f },
        { "full scale", false, -60.0f, 0.0f, 1.0, 1.0f, 10, 0.0f },
        { "above full scale", false, -60.0f, 0.0f, 2.0, 1.0f, 10, 0.0f },
        { "linear quarter", true, -60.0f, 0.0f, 0.25, 0.25f, 2, 0.5f },
        { "empty dB range shows linearly", false, 0.0f, 0.0f, 0.3, 0.3f, 3, 0.0f },
        { "empty dB range, full scale", false, -20.0f, -20.0f, 1.0, 1.0f, 10, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Meter m;
        m.meter.setLinearScale (c.linear);
        m.meter.setRange (c.dbMin, c.dbMax);
        m.meter.setLevel (c.value);
        EXPECT_NEAR (m.meter.getLevel(), c.level, 0.0005f);

        const auto image = snapshot (m.meter);

        for (int i = 0; i < 10; ++i)
        {
            // Segments below the count are full, the one at the count partial and the rest dark.
            const auto alpha = i < c.fullyLit ? 1.0f : (i == c.fullyLit ? c.partial : 0.0f);
            const auto p = segmentCentre (i);
            EXPECT_TRUE (pixelIs (image, p.x, p.y, expectedSegment (i, alpha), 3)) << "segment " << i;
        }
    }
}

TEST (QorVuMeter2, ReversedMeterLightsFromTheTopDown)
{
    Meter m;
    m.meter.setLinearScale (true);
    m.meter.setReversed (true);
    m.meter.setLevel (0.25);
    const auto image = snapshot (m.meter);

    for (int i = 0; i < 4; ++i)
    {
        const auto alpha = i < 2 ? 1.0f : (i == 2 ? 0.5f : 0.0f);
        const auto p = segmentCentre (i, true);
        EXPECT_TRUE (pixelIs (image, p.x, p.y, expectedSegment (i, alpha), 3)) << "segment " << i;
    }

    // Separators in the background colour at the top edge of each lit segment, the outline
    // in the background made brighter.
    EXPECT_TRUE (pixelIs (image, kWidth / 2, 10, kBlack));
    EXPECT_TRUE (pixelIs (image, 0, 5, juce::Colour (0xff484848)));
}

TEST (QorVuMeter2, PeakHoldsForHoldTimePlusOnePaintsAfterItsLastRise)
{
    Meter m;
    m.meter.setLinearScale (true);
    m.meter.setHoldPeak (true);
    m.meter.setHoldTime (1); // 25 paints

    // 0.55 lights 5 full segments and index 5 at half, but the peak marker draws index 5 in full.
    m.meter.setLevel (0.55); // partial segment 5 is the peak
    const auto peak = segmentCentre (5);
    EXPECT_TRUE (pixelIs (snapshot (m.meter), peak.x, peak.y, expectedSegment (5, 1.0f), 3));

    m.meter.setLevel (0.1);

    // The snapshot at 0.55 was paint 1; the peak must still show through paint 26, the hold of 25
    // paints plus one.
    for (int paint = 2; paint <= 26; ++paint)
        ASSERT_TRUE (pixelIs (snapshot (m.meter), peak.x, peak.y, expectedSegment (5, 1.0f), 3)) << "paint " << paint;

    // Paint 27 starts a new peak at the current level instead.
    const auto image = snapshot (m.meter);
    EXPECT_TRUE (pixelIs (image, peak.x, peak.y, kBlack, 3));
    const auto low = segmentCentre (1);
    EXPECT_TRUE (pixelIs (image, low.x, low.y, expectedSegment (1, 1.0f), 3));
}

TEST (QorVuMeter2, HoldTimeIsCountedInTwentyFivePaints)
{
    // The count is clamped to 1..10 and multiplied by 25: 0 and -4 give 25, 40 gives 250.
    const struct
    {
        int n, paints;
    } cases[] = { { 3, 75 }, { 1, 25 }, { 0, 25 }, { -4, 25 }, { 10, 250 }, { 40, 250 } };

    for (const auto& c : cases)
    {
        QorVuMeter2 meter;
        meter.setHoldTime (c.n);
        EXPECT_EQ (meter.getHoldTime(), c.paints) << c.n;
    }
}

TEST (QorVuMeter2, MeterWithoutSegmentsDrawsOnlyBackgroundAndOutline)
{
    // With no segments neither the level nor a held peak draws anything, leaving the background
    // and an outline 0.4 brighter.
    for (const bool holdPeak : { false, true })
    {
        Meter m;
        m.meter.setSegments (0, 0, 0);
        m.meter.setHoldPeak (holdPeak);
        m.meter.setBackgroundColour (juce::Colour (0xff102030));
        m.meter.setLevel (1.0);
        const auto image = snapshot (m.meter);
        EXPECT_TRUE (pixelIs (image, kWidth / 2, kHeight / 2, juce::Colour (0xff102030)));
        EXPECT_TRUE (pixelIs (image, 0, kHeight / 2, juce::Colour (0xff102030).brighter (0.4f)));
    }
}
