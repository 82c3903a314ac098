/*
 * Tests for the image-strip widgets: the rotary knob, vertical slider, toggle button, single-frame
 * button, needle meter and animation. Each test builds its widget from synthetic filmstrips or
 * solid images, sets a value or calls its mouse handlers directly with events made by
 * mouseEventAt, then paints it with snapshot and checks the frame index or colour found at chosen
 * pixels. Because no window is involved, most tests run without a display. The last test puts real
 * components on the desktop and skips when none is available. Change reports are counted through
 * onValueChange, onClick and listener callbacks, and one report arrives only after posted messages
 * are delivered.
 */
#include <gtest/gtest.h>

#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/SingleFrameImgButton.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

// ---------------------------------------------------------------------------------------------
// ImgRotaryKnob: the shipped drawbars are reversed 10-frame strips of 63 x 3520 (frames of 63 x 352).

TEST (ImgRotaryKnob, ShowsTheFrameForItsValue)
{
    // The expected frame is value × (frames − 1), truncated, and taken from the other end when
    // reversed. For example, 0.999 × 9 = 8.99 gives 8, so only 1.0 reaches 9, and 0.12 × 9 = 1.08
    // gives 1.
    const struct
    {
        bool reversed;
        double value;
        int frame;
    } cases[] = {
        { true, 1.0, 0 },   { true, 0.0, 9 },   { true, 0.5, 4 },   // (int) 4.5
        { false, 0.999, 8 }, { false, 1.0, 9 }, { false, 0.0, 0 }, { false, 0.5, 4 },
        { false, 0.12, 1 },
    };

    const auto strip = makeFilmstrip (63, 352, 10);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "reversed " << c.reversed << " value " << c.value);
        ImgRotaryKnob knob (strip, 10, c.reversed);
        knob.setBounds (0, 0, 63, 352);
        knob.setValue (c.value, juce::dontSendNotification);

        // The frame height is the strip height divided by the frame count: 3520 / 10 = 352.
        EXPECT_EQ (knob.getFilmstrip().getFrameHeight(), 352);
        const auto image = snapshot (knob);
        // Checks two pixels, one near the top and the frame's bottom-right corner, so the whole
        // frame area shows the same frame.
        EXPECT_EQ (frameAt (image, 30, 10), c.frame);
        EXPECT_EQ (frameAt (image, 62, 351), c.frame);
    }
}

TEST (ImgRotaryKnob, DrawsOneFrameUnscaledInALargerComponent)
{
    ImgRotaryKnob knob (makeFilmstrip (20, 30, 4), 4, false);
    knob.setBounds (0, 0, 50, 60);
    knob.setValue (1.0, juce::dontSendNotification);
    const auto image = snapshot (knob);
    // The last of 4 frames is drawn at its own 20 × 30 size. The pixels checked next lie past that
    // width and that height and stay transparent, so the frame was not stretched.
    EXPECT_EQ (frameAt (image, 19, 29), 3);
    EXPECT_EQ (image.getPixelAt (25, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 35).getAlpha(), 0);
}

TEST (ImgRotaryKnob, DisabledKnobIsDrawnAtOneFifthOpacityAndIgnoresTheMouse)
{
    ImgRotaryKnob knob (makeFilmstrip (63, 352, 10), 10, true);
    knob.setBounds (0, 0, 63, 352);
    knob.setValue (0.5, juce::dontSendNotification);
    knob.setEnabled (false);

    const auto image = snapshot (knob);
    // One fifth of full alpha is 255 / 5 = 51. The tolerance of 2 allows for rounding in
    // compositing.
    EXPECT_NEAR (image.getPixelAt (30, 100).getAlpha(), 51, 2);

    clickOrDrag (knob, { 30.0f, 200.0f }, { 30.0f, 100.0f });
    // The drag over the disabled knob must leave its value untouched.
    EXPECT_EQ (knob.getValue(), 0.5);
}

TEST (ImgRotaryKnob, ReversedKnobRisesWhenDraggedDownOrLeft)
{
    // The full range spans 128 pixels of movement, horizontal or vertical. So 32 pixels moves the
    // value by 0.25, and 500 pixels from 0.5 clamps at 1.0.
    const struct
    {
        bool reversed;
        juce::Point<float> move;
        double expected;
    } cases[] = {
        { false, { 0.0f, -32.0f }, 0.75 }, // up raises an ordinary knob by 32 / 128
        { false, { 32.0f, 0.0f }, 0.75 },  // so does right
        { false, { 0.0f, 32.0f }, 0.25 },
        { true, { 0.0f, 32.0f }, 0.75 },   // down raises a reversed knob
        { true, { -32.0f, 0.0f }, 0.75 },  // so does left
        { true, { 0.0f, -32.0f }, 0.25 },
        { true, { 0.0f, 500.0f }, 1.0 },   // clamped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "reversed " << c.reversed << " move " << c.move.toString());
        ImgRotaryKnob knob (makeFilmstrip (63, 352, 10), 10, c.reversed);
        knob.setBounds (0, 0, 63, 352);
        knob.setValue (0.5, juce::dontSendNotification);

        int changes = 0;
        // Counts reports, so the test can check that one press, drag and release gives exactly one
        // change.
        knob.onValueChange = [&] { ++changes; };

        const juce::Point<float> from (30.0f, 170.0f);
        knob.mouseDown (mouseEventAt (knob, from, from, false));
        // The value follows the movement from the press, never the click position.
        EXPECT_EQ (knob.getValue(), 0.5);
        knob.mouseDrag (mouseEventAt (knob, from + c.move, from, true));
        knob.mouseUp (mouseEventAt (knob, from + c.move, from, true));

        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-9);
        EXPECT_EQ (changes, 1);
    }
}

TEST (ImgRotaryKnob, TextIsOnlyTheSuffixAndSettersDoNotReport)
{
    ImgRotaryKnob knob (makeFilmstrip (10, 10, 2), 2, false);
    // The text never shows the number, only the suffix, which is empty by default.
    EXPECT_EQ (knob.getTextFromValue (0.73), "");
    knob.setTextValueSuffix (" dB");
    EXPECT_EQ (knob.getTextFromValue (0.73), " dB");

    int changes = 0;
    knob.onValueChange = [&] { ++changes; };
    knob.setValue (0.3, juce::dontSendNotification);
    EXPECT_EQ (changes, 0);
}

TEST (ImgRotaryKnob, EmptyRangeOrMissingFrameCountShowsTheFirstFrame)
{
    // A layout can give Max equal to Min, or no Frames at all.
    EXPECT_EQ (ImgRotaryKnob::frameForValue (0.5, 0.5, 0.5, 10, false), 0);
    EXPECT_EQ (ImgRotaryKnob::frameForValue (0.5, 0.5, 0.5, 10, true), 0);

    {
        ImgRotaryKnob knob (makeFilmstrip (20, 20, 5), 5, true);
        knob.setBounds (0, 0, 20, 20);
        // JUCE's range constructors refuse an empty range; a layout's range arrives like this.
        juce::NormalisableRange<double> empty;
        // The fields are set one by one because the JUCE constructors refuse a range of zero
        // width.
        empty.start = empty.end = 0.5;
        knob.setNormalisableRange (empty);
        EXPECT_EQ (frameAt (snapshot (knob), 10, 10), 0);
    }

    {
        // Frames 0: the whole picture is the only frame.
        ImgRotaryKnob knob (makeFilmstrip (20, 20, 1), 0, false);
        knob.setBounds (0, 0, 20, 20);
        knob.setValue (1.0, juce::dontSendNotification);
        EXPECT_EQ (knob.getFilmstrip().getFrameHeight(), 20);
        EXPECT_EQ (frameAt (snapshot (knob), 10, 19), 0);
    }
}

// ---------------------------------------------------------------------------------------------

TEST (ImgVerticalSlider, HandleTravelsFromTheBottomToTheTop)
{
    // The travel is the background height minus the handle height: 200 − 40 = 160. The handle top
    // is (1 − value) × 160, truncated, so 0.25 gives 120 and 0.999 gives 0.16, which is 0.
    const struct
    {
        double value;
        int handleY;
    } cases[] = { { 1.0, 0 }, { 0.25, 120 }, { 0.0, 160 }, { 0.5, 80 }, { 0.999, 0 } };

    const auto handle = solidImage (30, 40, juce::Colours::orange);
    const auto background = solidImage (30, 200, juce::Colours::darkblue);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        ImgVerticalSlider slider;
        slider.setBounds (0, 0, 30, 200);
        slider.setSliderImage (handle);
        slider.setBackgroundImage (background);
        slider.setValue (c.value, juce::dontSendNotification);

        EXPECT_EQ (slider.getTravel(), 160);
        // The drag sensitivity equals the travel, so dragging across the whole travel covers the
        // whole range.
        EXPECT_EQ (slider.getMouseDragSensitivity(), 160);

        const auto image = snapshot (slider);
        EXPECT_TRUE (pixelIs (image, 15, c.handleY, juce::Colours::orange)) << "handle top";
        EXPECT_TRUE (pixelIs (image, 15, c.handleY + 39, juce::Colours::orange)) << "handle bottom";
        // The neighbour pixels are checked only where they lie inside the 200-pixel height.
        if (c.handleY > 0)
        {
            EXPECT_TRUE (pixelIs (image, 15, c.handleY - 1, juce::Colours::darkblue)) << "above the handle";
        }
        if (c.handleY + 40 < 200)
        {
            EXPECT_TRUE (pixelIs (image, 15, c.handleY + 40, juce::Colours::darkblue)) << "below the handle";
        }
    }
}

TEST (ImgVerticalSlider, DragsByUpwardMovementOverTheTravel)
{
    ImgVerticalSlider slider;
    slider.setBounds (0, 0, 30, 200);
    slider.setSliderImage (solidImage (30, 40, juce::Colours::orange));
    slider.setValue (0.5, juce::dontSendNotification);

    const juce::Point<float> from (15.0f, 100.0f);
    slider.mouseDown (mouseEventAt (slider, from, from, false));
    EXPECT_EQ (slider.getValue(), 0.5); // no jump to the click position
    // Moving 40 pixels up over a 160-pixel travel adds 0.25, taking 0.5 to 0.75.
    slider.mouseDrag (mouseEventAt (slider, from + juce::Point<float> (0.0f, -40.0f), from, true));
    slider.mouseUp (mouseEventAt (slider, from + juce::Point<float> (0.0f, -40.0f), from, true));
    EXPECT_NEAR (slider.getValue(), 0.75, 1.0e-9);
}

TEST (ImgVerticalSlider, ShadowFollowsTheHandleInItsOpaqueColour)
{
    ImgVerticalSlider slider;
    slider.setBounds (0, 0, 60, 200);
    // A handle narrower than the component, so the shadow shows beside it.
    juce::Image handle (juce::Image::ARGB, 20, 40, true, juce::SoftwareImageType());
    handle.clear (handle.getBounds(), juce::Colours::orange);
    slider.setSliderImage (handle);
    // The shadow colour is blue at alpha 0x40 with radius 2 and offset (20, 5). The checks below
    // expect it drawn as opaque blue.
    slider.setHandleShadow (juce::DropShadow (juce::Colour (0x400000ff), 2, { 20, 5 }));

    for (double value : { 1.0, 0.25 })
    {
        SCOPED_TRACE (value);
        slider.setValue (value, juce::dontSendNotification);
        const int y = slider.getHandleY();
        const auto image = snapshot (slider);

        // Under the handle's right half shifted by (20, 5): pure blue, opaque.
        EXPECT_TRUE (pixelIs (image, 30, y + 25, juce::Colour (0xff0000ff), 3));
        // The handle itself is drawn over its own shadow.
        EXPECT_TRUE (pixelIs (image, 10, y + 20, juce::Colours::orange));
        // x = 50 lies beyond the shifted handle's right edge at 39 plus the radius of 2.
        EXPECT_EQ (image.getPixelAt (50, y + 2).getAlpha(), 0); // beyond the shadow's reach
    }

    // Radius 0 (a "Shadow" text without a radius): a hard-edged copy, no JUCE assertion.
    // (JUCE's DropShadow constructor refuses radius 0, so the fields are set one by one.)
    juce::DropShadow hard;
    hard.colour = juce::Colour (0x400000ff);
    hard.radius = 0;
    hard.offset = { 20, 0 };
    slider.setHandleShadow (hard);
    slider.setValue (1.0, juce::dontSendNotification);
    const auto image = snapshot (slider);
    // With offset (20, 0), x = 25 falls inside the sharp copy at 20 to 39, and x = 45 falls
    // outside it.
    EXPECT_TRUE (pixelIs (image, 25, 10, juce::Colour (0xff0000ff)));
    EXPECT_EQ (image.getPixelAt (45, 10).getAlpha(), 0);
}

TEST (ImgVerticalSlider, DoubleClickReturnsToItsValueWithoutAReportNow)
{
    ImgVerticalSlider slider;
    slider.setBounds (0, 0, 30, 200);
    slider.setSliderImage (solidImage (30, 40, juce::Colours::orange));
    slider.setValue (0.9, juce::dontSendNotification);

    int changes = 0;
    slider.onValueChange = [&] { ++changes; };

    slider.mouseDoubleClick (mouseEventAt (slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    // Double-click return is off by default, so the double click changes nothing.
    EXPECT_EQ (slider.getValue(), 0.9); // not enabled: nothing

    slider.setDoubleClickReturnValue (true, 0.3);
    slider.mouseDoubleClick (mouseEventAt (slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_EQ (slider.getValue(), 0.3);
    // The value changes at once, but the report goes through the message queue and counts only
    // after deliverPostedMessages.
    EXPECT_EQ (changes, 0); // the report is asynchronous
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (changes, 1);
}

// ---------------------------------------------------------------------------------------------

namespace
{
// One mouse step, and the frame expected on screen after it.
struct ToggleStep
{
    enum Kind
    {
        press,
        release,
        rightPress,
        rightRelease
    } kind;
    int shownFrame;
};

// Presses or releases at (10, 10) with either the left or the right button modifier set.
void apply (ImgToggleButton& b, ToggleStep::Kind kind)
{
    const juce::Point<float> p (10.0f, 10.0f);
    const bool right = kind == ToggleStep::rightPress || kind == ToggleStep::rightRelease;
    const juce::ModifierKeys mods (right ? juce::ModifierKeys::rightButtonModifier
                                         : juce::ModifierKeys::leftButtonModifier);

    if (kind == ToggleStep::press || kind == ToggleStep::rightPress)
        b.mouseDown (mouseEventAt (b, p, p, false, mods));
    else
        b.mouseUp (mouseEventAt (b, p, p, false, mods));
}
} // namespace

TEST (ImgToggleButton, ShowsTheFramesOfItsKindThroughPressAndRelease)
{
    using S = ToggleStep;
    // A latch flips on release and shows its current state while pressed. With 2 frames, off is 0
    // and on is 1. With 3 frames, frame 1 is the pressed look between off 0 and on 2. Reversed
    // swaps the two ends, and a momentary button shows 1 only while held.
    const struct
    {
        const char* what;
        int frames;
        bool latch;
        bool reversed;
        std::vector<ToggleStep> steps;
    } cases[] = {
        { "2-frame latch", 2, true, false,
          { { S::press, 0 }, { S::release, 1 }, { S::press, 1 }, { S::release, 0 } } },
        { "3-frame latch", 3, true, false,
          { { S::press, 1 }, { S::release, 2 }, { S::press, 1 }, { S::release, 0 } } },
        { "2-frame latch, right click", 2, true, false, { { S::rightPress, 0 }, { S::rightRelease, 0 } } },
        { "momentary built with 5 frames", 5, false, false,
          { { S::press, 1 }, { S::release, 0 }, { S::press, 1 }, { S::release, 0 } } },
        { "reversed momentary", 2, false, true, { { S::press, 0 }, { S::release, 1 } } },
        { "reversed 3-frame latch", 3, true, true,
          { { S::press, 1 }, { S::release, 0 }, { S::press, 1 }, { S::release, 2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Frames of 41 x 129 (the shipped vibrato switch is a 2-frame latch of them); a momentary
        // button's strip always has 2 frames, whatever count it is given.
        ImgToggleButton button (makeFilmstrip (41, 129, c.latch ? c.frames : 2), c.frames, c.latch, c.reversed);
        // The constructor sizes the button to one 41 × 129 frame.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 41, 129));

        button.setSize (41, 129); // scaled drawing whatever the frame size

        for (const auto& step : c.steps)
        {
            apply (button, step.kind);
            // Painting twice shows the same frame.
            EXPECT_EQ (frameAt (snapshot (button), 20, 60), step.shownFrame);
            EXPECT_EQ (frameAt (snapshot (button), 20, 60), step.shownFrame);
        }
    }
}

TEST (ImgToggleButton, LatchNotifiesListenersMomentaryCallsOnClick)
{
    // Expected counts for a press and release: a left click on a latch reaches listeners and
    // onClick and turns it on. A momentary left click calls only onClick and stays off. A right
    // click on either calls only onRightClick, with no onMouseUp and no change of state.
    const struct
    {
        bool latch;
        bool right;
        int expectListener, expectOnClick, expectRightClick, expectMouseUp;
        bool expectOn;
    } cases[] = {
        { true, false, 1, 1, 0, 1, true },
        { false, false, 0, 1, 0, 1, false },
        { true, true, 0, 0, 1, 0, false },
        { false, true, 0, 0, 1, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "latch " << c.latch << " right " << c.right);
        ImgToggleButton button (makeFilmstrip (41, 129, 2), 2, c.latch, false);

        struct Listener : juce::Button::Listener
        {
            int count = 0;
            void buttonClicked (juce::Button*) override { ++count; }
        } listener;
        button.addListener (&listener);

        int onClicks = 0, rightClicks = 0, mouseUps = 0;
        button.onClick = [&] { ++onClicks; };
        button.onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };
        button.onMouseUp = [&] (const juce::MouseEvent&) { ++mouseUps; };

        apply (button, c.right ? ToggleStep::rightPress : ToggleStep::press);
        apply (button, c.right ? ToggleStep::rightRelease : ToggleStep::release);

        EXPECT_EQ (listener.count, c.expectListener);
        EXPECT_EQ (onClicks, c.expectOnClick);
        EXPECT_EQ (rightClicks, c.expectRightClick);
        EXPECT_EQ (mouseUps, c.expectMouseUp);
        EXPECT_EQ (button.getToggleState(), c.expectOn);
        // The listener is declared after the button, so it is destroyed first. Removing it here
        // keeps the button from holding a pointer to it.
        button.removeListener (&listener);
    }
}

TEST (ImgToggleButton, StateSetFromOutsideShowsAtTheNextPaintWithoutReport)
{
    ImgToggleButton button (makeFilmstrip (41, 129, 2), 2, true, false);
    int onClicks = 0;
    button.onClick = [&] { ++onClicks; };

    // No notification is sent: the new state appears at the next paint, and onClick stays silent.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (frameAt (snapshot (button), 20, 60), 1);
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (frameAt (snapshot (button), 20, 60), 0);
    EXPECT_EQ (onClicks, 0);
}

// ---------------------------------------------------------------------------------------------

TEST (SingleFrameImgButton, ClicksUnlessDraggedAndDrawsScaledAtItsOpacity)
{
    SingleFrameImgButton button (solidImage (64, 64, juce::Colour (0xffffffff)), 0.5f);
    button.setSize (32, 32);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    const auto image = snapshot (button);
    // The 64-pixel white image drawn at 0.5 opacity gives alpha near 255 × 0.5 ≈ 128. The corner
    // at (31, 31) shows that the image is scaled down to fill the 32 × 32 button.
    EXPECT_NEAR (image.getPixelAt (16, 16).getAlpha(), 128, 2);
    EXPECT_NEAR (image.getPixelAt (31, 31).getAlpha(), 128, 2);

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    click (button, { 10.0f, 10.0f });
    click (button, { 10.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    clickOrDrag (button, { 10.0f, 10.0f }, { 25.0f, 25.0f });
    // Of the left click, the right click and the drag, exactly two must report a click.
    EXPECT_EQ (clicks, 2);

    SingleFrameImgButton empty ({}, 1.0f);
    empty.setSize (10, 10);
    // A button made with a null image paints nothing.
    EXPECT_EQ (snapshot (empty).getPixelAt (5, 5).getAlpha(), 0);
}

// ---------------------------------------------------------------------------------------------

TEST (NeedleVuMeter, ValueChoosesTheNeedleFrameOverTheBackground)
{
    // The expected frame is value × (frames − 1), truncated. For example, 0.5 × 11 = 5.5 gives 5,
    // and 0.99 × 11 = 10.89 gives 10. For 2.0 (22) and −0.5 (−5.5) the index falls outside 0 to
    // 11, so no needle is drawn and the background shows.
    const struct
    {
        float value;
        int frame; // -1: no needle
    } cases[] = { { 0.0f, 0 }, { 1.0f, 11 }, { 0.5f, 5 }, { 0.99f, 10 }, { 2.0f, -1 }, { -0.5f, -1 } };

    // A needle strip narrower and shorter than the background.
    const auto strip = makeFilmstrip (40, 20, 12);
    const auto background = solidImage (60, 30, juce::Colour (0xff101010));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        NeedleVuMeter meter (background, strip, 12);
        meter.setSize (60, 30);
        meter.setValue (c.value);

        const auto image = snapshot (meter);
        if (c.frame >= 0)
        {
            EXPECT_EQ (frameAt (image, 20, 10), c.frame);
        }
        else
        {
            EXPECT_TRUE (pixelIs (image, 20, 10, juce::Colour (0xff101010)));
        }
        // (50, 25) lies outside the 40 × 20 needle strip, so the background must show there in
        // every case.
        EXPECT_TRUE (pixelIs (image, 50, 25, juce::Colour (0xff101010)));
    }

    // 30 frames: 1 gives frame 29, 2 gives none.
    NeedleVuMeter meter ({}, makeFilmstrip (10, 10, 30), 30);
    meter.setValue (1.0f);
    EXPECT_EQ (meter.getCurrentFrame(), 29);
    meter.setValue (2.0f);
    EXPECT_EQ (meter.getCurrentFrame(), 58);
}

// ---------------------------------------------------------------------------------------------

TEST (ImgAnimation, PositionChoosesAClampedFrame)
{
    // The position is clamped to 0..1, then multiplied by frames − 1 and truncated. For example,
    // 0.5 × 7 = 3.5 gives 3. With 1 or 0 frames the result is always frame 0.
    const struct
    {
        int frames;
        float position;
        int frame;
    } cases[] = { { 8, 1.5f, 7 }, { 8, -0.2f, 0 }, { 8, 0.5f, 3 }, { 8, 1.0f, 7 }, { 1, 0.7f, 0 }, { 0, 0.7f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frames << " frames at " << c.position);
        // jmax gives the 0-frame case a one-frame strip to draw.
        ImgAnimation animation (makeFilmstrip (30, 30, juce::jmax (1, c.frames)), c.frames);
        animation.setSize (30, 30);
        animation.setPosition (c.position);
        EXPECT_EQ (animation.getCurrentFrame(), c.frame);
        EXPECT_EQ (frameAt (snapshot (animation), 15, 15), c.frame);
    }
}

TEST (ImgAnimation, WithoutAStripItIsBlack)
{
    ImgAnimation animation ({}, 8);
    animation.setSize (20, 20);
    // With a null strip, the animation fills itself opaque black.
    EXPECT_TRUE (pixelIs (snapshot (animation), 10, 10, juce::Colour (0xff000000)));
}

TEST (ImgAnimation, RepaintsOnlyWithTwoOrMoreFrames)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    struct Counting : ImgAnimation
    {
        using ImgAnimation::ImgAnimation;
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            ImgAnimation::paint (g);
        }
    };

    // Beside the animation in the same window: once it has been painted again, the
    // window has drawn everything asked of it until then.
    struct Marker : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics&) override { ++paints; }
    };

    // With 1 frame a new position cannot change the frame, so no repaint is expected. With 8
    // frames, each round alternates between 0.9 and 0.1, which flips between frames 6 and 0.
    for (int frames : { 1, 8 })
    {
        SCOPED_TRACE (frames);
        juce::Component window;
        Counting animation (makeFilmstrip (30, 30, frames), frames);
        Marker marker, witness;
        window.setSize (60, 60);
        animation.setBounds (0, 0, 30, 30);
        marker.setBounds (30, 0, 30, 30);
        // Nothing repaints the witness on purpose: when it was painted, the server
        // exposed the window (late, on a busy machine) and the round tells nothing.
        witness.setBounds (0, 30, 60, 30);
        window.addAndMakeVisible (animation);
        window.addAndMakeVisible (marker);
        window.addAndMakeVisible (witness);
        window.addToDesktop (0);
        window.setVisible (true);
        // Waits for the first paint after showing, so the rounds start from a window that has
        // already been drawn.
        EXPECT_TRUE (waitFor ([&] { return animation.paints > 0; }));

        bool judged = false;
        for (int round = 0; round < 50 && ! judged; ++round)
        {
            animation.paints = marker.paints = witness.paints = 0;
            animation.setPosition (round % 2 == 0 ? 0.9f : 0.1f);
            // The marker is repainted after the position change. Once its paint arrives, any
            // repaint asked for earlier has been drawn as well.
            marker.repaint();
            ASSERT_TRUE (waitFor ([&] { return marker.paints > 0; }));

            // If the witness was painted, the whole window was exposed and the animation was
            // painted no matter what, so the round is discarded.
            if (witness.paints == 0)
            {
                EXPECT_EQ (animation.paints > 0, frames >= 2);
                judged = true;
            }
        }

        EXPECT_TRUE (judged) << "every round had the whole window exposed";
        // Takes the window off the desktop before the loop's components are destroyed.
        window.removeFromDesktop();
    }
}
