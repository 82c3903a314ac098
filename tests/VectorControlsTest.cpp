/*
 * Checks three custom controls by drawing them into images and sampling pixels, and by sending
 * them mouse events built with mouseEventAt. The rocker switch draws its active half with a
 * caption and flips on release. The slider moves a 26-pixel thumb over a 120-pixel travel and, in
 * its mobile style, chooses between scroll and drag on the first movement. The knob draws a disc,
 * a rim and a notch at an angle set by the value, and can be recoloured only through its own
 * colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "widgets/QorCustomKnob.h"
#include "widgets/QorCustomSlider.h"
#include "widgets/QorRockerSwitch.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

// ---------------------------------------------------------------------------------------------
// QorRockerSwitch: the shipped MIDI switches are 200 x 30 with captions "NO" / "YES".

namespace
{
const juce::Colour kRockerBackground (0xff203040);
const juce::Colour kRockerSwitch (0xffa0a0a0);
const juce::Colour kRockerText (0xff000000);

// Renders the caption as the switch should: the given font height, centred in the half.
juce::Image expectedCaption (const juce::String& caption, float fontHeight, int h)
{
    // 40 pixels is the width of one half of the 80-pixel rocker, so this image is the reference
    // for the active half alone.
    juce::Image image (juce::Image::ARGB, 40, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (kRockerSwitch);
    g.setFont (fontHeight);
    g.setColour (kRockerText);
    g.drawText (caption, juce::Rectangle<int> (0, 0, 40, h), juce::Justification::centred, true);
    return image;
}

// Compares b with the area of a whose top-left corner is at. It skips b's one-pixel border, where
// antialiasing at the edges may differ, and each inner pixel must pass coloursNear with 2.
bool sameArea (const juce::Image& a, juce::Point<int> at, const juce::Image& b)
{
    for (int y = 1; y < b.getHeight() - 1; ++y)
        for (int x = 1; x < b.getWidth() - 1; ++x)
            if (! coloursNear (a.getPixelAt (at.x + x, at.y + y), b.getPixelAt (x, y), 2))
                return false;
    return true;
}
} // namespace

TEST (QorRockerSwitch, DrawsTheActiveHalfWithItsCaption)
{
    // Off puts the active half on the left (x 0) with NO, and on puts it on the right (x 40) with
    // YES. A 30-pixel switch uses a 15-pixel caption font and a 16-pixel switch a 12-pixel one.
    const struct
    {
        bool on;
        int height;
        float fontHeight;
    } cases[] = { { false, 30, 15.0f }, { true, 30, 15.0f }, { false, 16, 12.0f }, { true, 16, 12.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "on " << c.on << " height " << c.height);
        QorRockerSwitch rocker ("Receive MIDI CC");
        rocker.setSize (200, c.height);
        rocker.setColours (kRockerBackground, kRockerSwitch, kRockerText);
        rocker.setLabels ("NO", "YES");
        rocker.setToggleState (c.on, juce::dontSendNotification);

        const auto image = snapshot (rocker);
        writePng (image, "rocker-" + juce::String (c.on ? "on-" : "off-") + juce::String (c.height));

        const int activeX = c.on ? 40 : 0;
        const int idleX = c.on ? 0 : 40;
        EXPECT_TRUE (pixelIs (image, activeX + 3, 2, kRockerSwitch)) << "active half filled";
        EXPECT_TRUE (pixelIs (image, idleX + 20, c.height / 2, kRockerBackground)) << "idle half shows background";
        // The idle half keeps a switch-coloured outline. Its outer column is x 0 when it is on the
        // left and x 79 when it is on the right.
        EXPECT_TRUE (pixelIs (image, idleX == 0 ? 0 : 79, c.height / 2, kRockerSwitch)) << "outline";
        EXPECT_TRUE (pixelIs (image, 150, c.height / 2, kRockerBackground)) << "right of the rocker";
        EXPECT_TRUE (sameArea (image, { activeX, 0 }, expectedCaption (c.on ? "YES" : "NO", c.fontHeight, c.height)))
            << "caption in a " << c.fontHeight << "-pixel font";
    }
}

TEST (QorRockerSwitch, DisabledSwitchIsDrawnAtHalfOpacity)
{
    QorRockerSwitch rocker ("x");
    rocker.setSize (200, 30);
    rocker.setColours (juce::Colour (0xff0000ff), kRockerSwitch, kRockerText);
    rocker.setEnabled (false);
    const auto image = snapshot (rocker);
    // Both the background part and the rocker come out at about half alpha, 128 of 255.
    EXPECT_NEAR (image.getPixelAt (150, 15).getAlpha(), 128, 2);
    EXPECT_NEAR (image.getPixelAt (3, 3).getAlpha(), 128, 2);
}

TEST (QorRockerSwitch, EveryReleaseButARightOneFlipsAndNotifiesOnce)
{
    using M = juce::ModifierKeys;
    // Any button but the right one flips the switch on release, wherever the release lands, and
    // notifies the listener and onClick once each. The right button changes nothing.
    const struct
    {
        const char* what;
        juce::ModifierKeys buttons;
        juce::Point<float> releaseAt;
        bool flips;
    } cases[] = {
        { "left click", M (M::leftButtonModifier), { 20.0f, 15.0f }, true },
        { "left click on the background part", M (M::leftButtonModifier), { 150.0f, 15.0f }, true },
        { "released outside", M (M::leftButtonModifier), { 400.0f, 90.0f }, true },
        { "middle click", M (M::middleButtonModifier), { 20.0f, 15.0f }, true },
        { "right click", M (M::rightButtonModifier), { 20.0f, 15.0f }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QorRockerSwitch rocker ("x");
        rocker.setSize (200, 30);

        struct Listener : juce::Button::Listener
        {
            int count = 0;
            void buttonClicked (juce::Button*) override { ++count; }
        } listener;
        rocker.addListener (&listener);
        int onClicks = 0;
        rocker.onClick = [&] { ++onClicks; };

        const juce::Point<float> down (20.0f, 15.0f);
        // The cast calls mouseDown through Component's public declaration, and virtual dispatch
        // still reaches the switch's own handler.
        static_cast<juce::Component&> (rocker).mouseDown (mouseEventAt (rocker, down, down, false, c.buttons));
        EXPECT_FALSE (rocker.getToggleState()); // the press changes nothing
        rocker.mouseUp (mouseEventAt (rocker, c.releaseAt, down, false, c.buttons));

        EXPECT_EQ (rocker.getToggleState(), c.flips);
        EXPECT_EQ (listener.count, c.flips ? 1 : 0);
        EXPECT_EQ (onClicks, c.flips ? 1 : 0);
        rocker.removeListener (&listener);
    }
}

TEST (QorRockerSwitch, ShadowShapeIsTheRocker)
{
    QorRockerSwitch rocker ("x");
    rocker.setSize (200, 30);
    // Only the 80-pixel rocker casts a shadow, not the full 200-pixel width.
    EXPECT_EQ (rocker.getShadowShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 30.0f));
}

// ---------------------------------------------------------------------------------------------
// QorCustomSlider: the shipped effect sliders are 150 x 30 in 0xFF9D3C2B.

namespace
{
const juce::Colour kSliderColour (0xff9d3c2b);
const juce::Colour kTrackColour (0xff270f0a); // the slider colour darkened by 1.0 twice
} // namespace

TEST (QorCustomSlider, ThumbTravelsFromTwoToOneHundredTwentyTwo)
{
    // The thumb's left edge is 2 + 120 × value / maximum: 0.5 of 1 gives 62, 2.5 of 10 gives 32
    // and 127 of 127 gives 122. The 120 comes from 150 − 26 − 2 × 2.
    const struct
    {
        double maximum;
        double value;
        int thumbX;
    } cases[] = { { 1.0, 0.0, 2 }, { 1.0, 0.5, 62 }, { 1.0, 1.0, 122 }, { 127.0, 127.0, 122 }, { 10.0, 2.5, 32 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.value << " of " << c.maximum);
        QorCustomSlider slider (150, 30, false);
        slider.setSliderColour (kSliderColour);
        slider.setRange (0.0, c.maximum, 0.0);
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 0, 150, 30));

        const auto image = snapshot (slider);
        writePng (image, "custom-slider-" + juce::String (c.thumbX));
        // Thumb: (x, 2, 26, 26), corner 5. Sample its middle rows just inside and outside.
        EXPECT_TRUE (pixelIs (image, c.thumbX + 1, 15, kSliderColour, 3)) << "thumb's left edge";
        EXPECT_TRUE (pixelIs (image, c.thumbX + 24, 15, kSliderColour, 3)) << "thumb's right edge";
        // The track is sampled only where there is room beside the thumb, so a row with the thumb
        // at one end skips that side.
        if (c.thumbX > 4)
        {
            EXPECT_TRUE (pixelIs (image, c.thumbX - 2, 15, kTrackColour, 3)) << "track before";
        }
        if (c.thumbX < 120)
        {
            EXPECT_TRUE (pixelIs (image, c.thumbX + 28, 15, kTrackColour, 3)) << "track after";
        }
        // The 1-pixel outline straddles the edge: half of it covers the track's top row.
        EXPECT_TRUE (pixelIs (image, 75, 0, kTrackColour.interpolatedWith (kSliderColour, 0.5f), 6)) << "outline";
    }
}

TEST (QorCustomSlider, EmptyRangeDrawsTheThumbAtTheStart)
{
    // When start equals end, the thumb sits at x 2 whatever the value.
    EXPECT_EQ (QorCustomSlider::thumbXForValue (0.0, 0.0, 0.0, 150, 26), 2.0f);
    EXPECT_EQ (QorCustomSlider::thumbXForValue (0.3, 0.3, 0.3, 150, 26), 2.0f);

    QorCustomSlider slider (150, 30, false);
    slider.setSliderColour (kSliderColour);
    juce::NormalisableRange<double> empty;
    empty.start = empty.end = 0.0;
    slider.setNormalisableRange (empty);
    const auto image = snapshot (slider);
    EXPECT_TRUE (pixelIs (image, 3, 15, kSliderColour, 3));
    EXPECT_TRUE (pixelIs (image, 60, 15, kTrackColour, 3));
}

TEST (QorCustomSlider, DragsFollowTheMouseHorizontallyWithoutJumping)
{
    QorCustomSlider slider (150, 30, false);
    slider.setRange (0.0, 1.0, 0.0);
    // A sensitivity of 150 pixels for the whole range makes a 30-pixel drag worth 0.2, so 0.5
    // becomes 0.7.
    slider.setMouseDragSensitivity (150);
    slider.setValue (0.5, juce::dontSendNotification);

    const juce::Point<float> from (10.0f, 15.0f); // far from the thumb: no jump on the press
    // Pressing at x 10, away from the thumb near 62, must not move the value to where the press
    // landed.
    slider.mouseDown (mouseEventAt (slider, from, from, false));
    EXPECT_EQ (slider.getValue(), 0.5);
    slider.mouseDrag (mouseEventAt (slider, from + juce::Point<float> (30.0f, 0.0f), from, true));
    slider.mouseUp (mouseEventAt (slider, from + juce::Point<float> (30.0f, 0.0f), from, true));
    EXPECT_NEAR (slider.getValue(), 0.7, 1.0e-9);

    // The wheel does nothing.
    juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
    slider.mouseWheelMove (mouseEventAt (slider, from, from, false, juce::ModifierKeys()), wheel);
    EXPECT_NEAR (slider.getValue(), 0.7, 1.0e-9);
}

TEST (QorCustomSlider, MobileStyleDecidesTheGestureOnTheFirstMovementBeyondTwoPixels)
{
    using P = juce::Point<float>;
    // A move of more than 2 pixels decides the gesture. Vertical means a scroll, which leaves the
    // value at 0.5 and the viewport free. Horizontal means a drag, which makes the viewport ignore
    // the drag and adds the x offset over 150 (30 pixels gives 0.7). When both axes pass 2 at
    // once, vertical wins, and a move of exactly 2 decides nothing.
    const struct
    {
        const char* what;
        std::vector<P> path; // positions after the press at (60, 15)
        double expected;
        int gestureDuring;
        bool ignoresViewportDrag;
    } cases[] = {
        { "3 down, then 50 right: a scroll", { { 60, 18 }, { 110, 18 } }, 0.5, QorCustomSlider::vertical, false },
        { "3 up, then 50 right: a scroll", { { 60, 12 }, { 110, 12 } }, 0.5, QorCustomSlider::vertical, false },
        { "3 right, then 30 more and down", { { 63, 15 }, { 90, 40 } }, 0.7, QorCustomSlider::horizontal, true },
        { "exactly 2 either way decides nothing", { { 62, 17 } }, 0.5, QorCustomSlider::undecided, false },
        { "2 then 30 right", { { 62, 15 }, { 90, 15 } }, 0.7, QorCustomSlider::horizontal, true },
        { "both beyond at once: vertical first", { { 65, 20 }, { 120, 20 } }, 0.5, QorCustomSlider::vertical, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QorCustomSlider slider (150, 30, true);
        slider.setRange (0.0, 1.0, 0.0);
        slider.setMouseDragSensitivity (150);
        slider.setValue (0.5, juce::dontSendNotification);

        const P from (60.0f, 15.0f);
        slider.mouseDown (mouseEventAt (slider, from, from, false));
        for (const auto& p : c.path)
            slider.mouseDrag (mouseEventAt (slider, p, from, true));

        EXPECT_EQ (slider.getGesture(), c.gestureDuring);
        EXPECT_EQ (slider.getViewportIgnoreDragFlag(), c.ignoresViewportDrag);
        slider.mouseUp (mouseEventAt (slider, c.path.back(), from, true));

        EXPECT_NEAR (slider.getValue(), c.expected, 1.0e-9);
        // Releasing resets the gesture and the viewport flag for the next press.
        EXPECT_EQ (slider.getGesture(), QorCustomSlider::undecided);
        EXPECT_FALSE (slider.getViewportIgnoreDragFlag());
    }
}

// ---------------------------------------------------------------------------------------------
// QorCustomKnob

namespace
{
const juce::Colour kDisc (0xff404040);
const juce::Colour kRim (0xff606060);
const juce::Colour kNotch (0xffabab2a);

// The pixel at a distance from the centre of a 60 x 60 knob, in the direction of an angle
// measured clockwise from straight up.
juce::Point<int> pointAt (float angle, float distance)
{
    // Sine gives x and minus cosine gives y because screen y grows downward, so angle 0 points up.
    // Floor picks the pixel that contains the point.
    return { (int) std::floor (30.0f + distance * std::sin (angle)),
             (int) std::floor (30.0f - distance * std::cos (angle)) };
}
} // namespace

TEST (QorCustomKnob, NotchPointsAtTheValuesAngle)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // The cases fit angle = (1.2 + 1.6 × value) × π. So 0.25 gives 1.6π, and the 1.6π (288°) of
    // travel is centred on straight up at 2π.
    const struct
    {
        double value;
        float angle;
    } cases[] = {
        { 0.0, 1.2f * pi },  // about seven o'clock
        { 0.5, 2.0f * pi },  // straight up
        { 1.0, 2.8f * pi },  // about five o'clock
        { 0.25, 1.6f * pi }, // nine o'clock side
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        QorCustomKnob knob ("sld_TuneC");
        knob.setBounds (0, 0, 60, 60);
        knob.setRange (0.0, 1.0, 0.0);
        knob.setValue (c.value, juce::dontSendNotification);

        const auto image = snapshot (knob);
        writePng (image, "custom-knob-" + juce::String (c.value));

        // r = 26: the notch covers 18.2 .. 26 from the centre.
        const auto onNotch = pointAt (c.angle, 22.0f);
        EXPECT_TRUE (pixelIs (image, onNotch.x, onNotch.y, kNotch, 40)) << "notch";
        // 22 lies inside the notch's span, while 14 is nearer the centre than the notch reaches.
        // The opposite side and a quarter turn away show plain disc.
        const auto innerDisc = pointAt (c.angle, 14.0f);
        EXPECT_TRUE (pixelIs (image, innerDisc.x, innerDisc.y, kDisc, 3)) << "inside the notch's reach";
        const auto opposite = pointAt (c.angle + pi, 22.0f);
        EXPECT_TRUE (pixelIs (image, opposite.x, opposite.y, kDisc, 3)) << "opposite side";
        const auto aside = pointAt (c.angle + 0.5f * pi, 22.0f);
        EXPECT_TRUE (pixelIs (image, aside.x, aside.y, kDisc, 3)) << "a quarter turn away";
    }
}

TEST (QorCustomKnob, DiscSpansFourToFiftySixInItsOwnColours)
{
    QorCustomKnob knob ("sld_TuneC");
    knob.setBounds (0, 0, 60, 60);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (0.5, juce::dontSendNotification);

    auto image = snapshot (knob);
    // At width 60 the disc covers 4 to 56. So x 2 and x 57 lie outside it and are transparent, x 4
    // is on the rim, and the corner (2, 2) is empty.
    EXPECT_EQ (image.getPixelAt (2, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (57, 30).getAlpha(), 0);
    EXPECT_TRUE (pixelIs (image, 4, 30, kRim, 60)) << "rim on the left";
    EXPECT_TRUE (pixelIs (image, 10, 40, kDisc));
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);

    // The component's colour table does not change the drawing; the knob's colours do.
    knob.setColour (juce::Slider::backgroundColourId, juce::Colours::red);
    EXPECT_TRUE (pixelIs (snapshot (knob), 10, 40, kDisc));
    // setKnobColour with backgroundColourId recolours the disc, and with thumbColourId the notch.
    // The point (30, 7) lies 23 pixels above the centre, on the notch at value 0.5.
    knob.setKnobColour (juce::Slider::backgroundColourId, juce::Colour (0xff2040a0));
    knob.setKnobColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    image = snapshot (knob);
    EXPECT_TRUE (pixelIs (image, 10, 40, juce::Colour (0xff2040a0)));
    EXPECT_TRUE (pixelIs (image, 30, 7, juce::Colour (0xffffffff), 40));
}

TEST (QorCustomKnob, InnerCaptionIsDrawnInsideTheDisc)
{
    QorCustomKnob knob ("sld_Volume");
    knob.setBounds (0, 0, 50, 50);
    knob.setInnerLabel ("VOL");
    EXPECT_EQ (knob.getInnerLabel(), "VOL");

    const auto image = snapshot (knob);
    writePng (image, "custom-knob-vol");
    int white = 0;
    // More than 10 bright pixels in the middle of the 50-pixel knob show that the caption was
    // drawn inside the disc.
    for (int y = 18; y < 32; ++y)
        for (int x = 12; x < 38; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                ++white;
    EXPECT_GT (white, 10);
}

TEST (QorCustomKnob, ShadowShapeIsTheDisc)
{
    // The circle is centred with a 4-pixel margin on the shorter side. So 80 × 60 gives a 52-pixel
    // circle starting at x 14, and 51 × 51 gives the same 42-pixel circle as 50 × 50.
    const struct
    {
        int w, h;
        juce::Rectangle<float> circle;
    } cases[] = {
        { 60, 60, { 4, 4, 52, 52 } },
        { 50, 50, { 4, 4, 42, 42 } },
        { 80, 60, { 14, 4, 52, 52 } },
        { 51, 51, { 4, 4, 42, 42 } },
    };

    for (const auto& c : cases)
    {
        QorCustomKnob knob ("k");
        knob.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob.getShadowShape().getBounds(), c.circle);
    }
}

TEST (QorCustomKnob, DragsRotaryBy256PixelsForAFullTurn)
{
    QorCustomKnob knob ("k");
    knob.setBounds (0, 0, 60, 60);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (0.25, juce::dontSendNotification);
    const juce::Point<float> from (30.0f, 30.0f);
    knob.mouseDown (mouseEventAt (knob, from, from, false));
    // Dragging 64 pixels up adds 64 / 256 = 0.25, taking 0.25 to 0.5, since 256 pixels span the
    // whole range.
    knob.mouseDrag (mouseEventAt (knob, from + juce::Point<float> (0.0f, -64.0f), from, true));
    knob.mouseUp (mouseEventAt (knob, from + juce::Point<float> (0.0f, -64.0f), from, true));
    EXPECT_NEAR (knob.getValue(), 0.5, 1.0e-9);
}
