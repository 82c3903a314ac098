/*
 * Drives a QorPadXY with made-up mouse events and value sets, then checks the knob's position, the
 * reported values and the drawn pixels. Each case builds a fresh Pad, which records every onChange
 * pair and, for each button report, how many value reports came before it. With a 40 knob on a 200
 * pad, the knob's left edge travels from 10 to 160, a span of 150.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "widgets/QorPadXY.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// Two separate solid colours, so a pixel in a snapshot shows whether it is background or knob.
const juce::Colour kBackground (0xff203040);
const juce::Colour kKnob (0xffe0c020);

// A 200 x 200 pad with a knob of the given size and margins of 10: x and y travel from 10
// to 200 - knob / 2 - 20.
struct Pad
{
    // With withBackground false, or a pad size of 0 or less, the pad gets a null background image
    // instead of a solid one.
    explicit Pad (int knobSize = 40, bool withBackground = true, int padSize = 200)
        : pad (withBackground && padSize > 0 ? solidImage (padSize, padSize, kBackground) : juce::Image(),
               solidImage (knobSize, knobSize, kKnob), 10, 10)
    {
        pad.setSize (padSize, padSize);
        pad.onChange = [this] (float x, float y) { reports.add ({ x, y }); };
        pad.onMouseButton = [this] (const juce::MouseEvent&) { buttonReportsAt.add (reports.size()); };
    }

    QorPadXY pad;
    juce::Array<juce::Point<float>> reports;
    juce::Array<int> buttonReportsAt; // how many value reports had come before each button report
};
} // namespace

TEST (QorPadXY, PressMovesTheKnobCentreToTheMouseWithinItsTravel)
{
    // A press at 100 with a 40 knob puts the left edge at 100 - 20 = 80, which gives the value (80
    // - 10) / 150. Presses beyond the pad stop at 10 or 160.
    const struct
    {
        int knobSize;
        juce::Point<float> press;
        juce::Point<int> knob;
        float x, y;
    } cases[] = {
        { 40, { 100.0f, 100.0f }, { 80, 80 }, 70.0f / 150.0f, 70.0f / 150.0f },
        { 40, { -50.0f, 30.0f }, { 10, 10 }, 0.0f, 0.0f },     // both at the top-left margin
        { 40, { 300.0f, 300.0f }, { 160, 160 }, 1.0f, 1.0f },  // bottom-right end of the travel
        { 40, { 30.0f, 180.0f }, { 10, 160 }, 0.0f, 1.0f },    // y grows downwards
        { 41, { 100.0f, 100.0f }, { 80, 80 }, 70.0f / 150.0f, 70.0f / 150.0f }, // half of 41 is 20
        { 41, { 300.0f, 300.0f }, { 160, 160 }, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "knob " << c.knobSize << " press " << c.press.toString());
        Pad p (c.knobSize);
        p.pad.mouseDown (mouseEventAt (p.pad, c.press, c.press, false));
        EXPECT_EQ (p.pad.getKnobPosition(), c.knob);
        ASSERT_EQ (p.reports.size(), 1);
        EXPECT_NEAR (p.reports[0].x, c.x, 1e-6f);
        EXPECT_NEAR (p.reports[0].y, c.y, 1e-6f);
    }
}

TEST (QorPadXY, PressDragAndReleaseEachReportAndButtonsFollowTheirReport)
{
    Pad p;
    clickOrDrag (p.pad, { 100.0f, 100.0f }, { 160.0f, 40.0f });

    ASSERT_EQ (p.reports.size(), 3);
    EXPECT_EQ (p.reports[1], p.reports[2]); // the release reports the dragged-to values once more
    // Dragging to x 160 puts the edge at 140, so x is (140 - 10) / 150. y 40 puts the edge at 20,
    // so y is (20 - 10) / 150.
    EXPECT_NEAR (p.reports[2].x, 130.0f / 150.0f, 1e-6f);
    EXPECT_NEAR (p.reports[2].y, 10.0f / 150.0f, 1e-6f);
    // A button report comes right after the press's value report and again after the release's, so
    // it sees counts of 1 and then 3.
    EXPECT_EQ (p.buttonReportsAt, juce::Array<int> ({ 1, 3 }));

    // Any mouse button moves the knob.
    p.pad.mouseDown (mouseEventAt (p.pad, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false,
                                   juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (p.pad.getKnobPosition(), juce::Point<int> (10, 10));
}

TEST (QorPadXY, SetValuesPlacesTheKnobWithoutAReport)
{
    const struct
    {
        float x, y;
        juce::Point<int> knob;
    } cases[] = { { 0.5f, 0.5f, { 85, 85 } }, { 0.0f, 1.0f, { 10, 160 } }, { 1.0f, 0.0f, { 160, 10 } },
                  { 1.2f, -0.2f, { 190, -20 } } }; // not limited

    for (const auto& c : cases)
    {
        Pad p;
        // Values map linearly onto the 10 to 160 travel with no clamping, so 1.2 gives 10 + 1.2 *
        // 150 = 190, and -0.2 gives -20.
        p.pad.setValues (c.x, c.y);
        EXPECT_EQ (p.pad.getKnobPosition(), c.knob) << c.x << ", " << c.y;
        EXPECT_TRUE (p.reports.isEmpty());
    }

    // At value 1 the knob's right edge reaches the pad's edge.
    Pad p;
    p.pad.setValues (1.0f, 1.0f);
    const auto image = snapshot (p.pad);
    // A knob at 160 that is 40 wide covers pixels 160 to 199.
    EXPECT_TRUE (pixelIs (image, 199, 199, kKnob));
    EXPECT_TRUE (pixelIs (image, 159, 159, kBackground));
}

TEST (QorPadXY, DrawsTheBackgroundThenTheKnobUnscaled)
{
    for (const bool withBackground : { true, false })
    {
        Pad p (40, withBackground);
        p.pad.setValues (0.5f, 0.5f);
        const auto image = snapshot (p.pad);
        // At 0.5 the knob covers pixels 85 to 124. Outside it the background shows, or the pixels
        // stay transparent without one, so the knob keeps its own size.
        EXPECT_TRUE (pixelIs (image, 85, 85, kKnob));
        EXPECT_TRUE (pixelIs (image, 124, 124, kKnob));
        EXPECT_TRUE (pixelIs (image, 125, 125, withBackground ? kBackground : juce::Colour())) << withBackground;
        EXPECT_TRUE (pixelIs (image, 84, 100, withBackground ? kBackground : juce::Colour())) << withBackground;
    }
}

TEST (QorPadXY, PadWithoutTravelKeepsItsKnobAtTheMarginAndReportsZero)
{
    // Spans 50 - 30 - 20 = 0 and 40 - 30 - 20 = -10: no room for the knob to move.
    for (const int size : { 50, 40, 0 })
    {
        Pad p (40, true, size);
        clickOrDrag (p.pad, { 0.0f, 0.0f }, { 45.0f, 45.0f });

        ASSERT_EQ (p.reports.size(), 3) << size;
        for (const auto& r : p.reports)
        {
            EXPECT_EQ (r, juce::Point<float> (0.0f, 0.0f)) << size;
            // An empty or negative span must give 0, not a NaN or an infinite value.
            EXPECT_TRUE (std::isfinite (r.x) && std::isfinite (r.y));
        }
        EXPECT_EQ (p.pad.getKnobPosition(), juce::Point<int> (10, 10)) << size;
    }
}
