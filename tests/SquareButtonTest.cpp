/*
 * Tests the square button and quick label widgets by rendering them to images, checking pixels,
 * and checking which callbacks and cursor they expose. Each button case builds a fresh 120×30
 * button and drives it with the simulated clicks and drags from the test tools. It then snapshots
 * the button, also writes the image out as a PNG, and compares the colour at a fixed face pixel
 * and the caption's most extreme pixel against expected values. The click test counts three
 * separate routes a click could take and expects only the button's own mouse-event onClick to
 * fire.
 */
#include <gtest/gtest.h>

#include "widgets/QuickLabel.h"
#include "widgets/SquareButton.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// A pixel of the face that the caption never covers (left edge, vertical centre).
constexpr int kFaceX = 4;
constexpr int kFaceY = 15;

// The brightest or darkest pixel of the caption area: the caption's own colour.
juce::Colour captionColour (const juce::Image& image, bool dark)
{
    // Starting from the face colour means that if nothing in the caption area is brighter (or
    // darker), the face colour comes back and the caption comparison fails.
    juce::Colour best = image.getPixelAt (kFaceX, kFaceY);

    // The scan box (x 20–99, y 5–24) sits inside the 120×30 button and stays clear of the face
    // sample at x 4.
    for (int y = 5; y < 25; ++y)
        for (int x = 20; x < 100; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // With dark set the minimum brightness wins, e.g. black text on the light 0xfffffafa
            // face; otherwise the maximum, e.g. white text on 0xff404244.
            if (dark ? c.getBrightness() < best.getBrightness() : c.getBrightness() > best.getBrightness())
                best = c;
        }

    return best;
}
} // namespace

TEST (SquareButton, FaceAndCaptionColoursFollowStateAndEnablement)
{
    const struct
    {
        int clicks;
        bool enabled;
        juce::uint32 face;
        juce::uint32 caption;
        bool captionDarkerThanFace;
    } cases[] = {
        { 0, true, 0xff404244, 0xffffffff, false },  // off
        { 1, true, 0xfffffafa, 0xff000000, true },   // on after one click in toggle mode
        { 2, true, 0xff404244, 0xffffffff, false },  // off again
        { 0, false, 0xff404244, 0xff808080, false }, // disabled: grey text
        { 1, false, 0xfffffafa, 0xff808080, true },  // disabled while on: grey text, light face
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "clicks " << c.clicks << " enabled " << c.enabled);
        SquareButton button ("OK", SquareButton::toggleMode);
        button.setSize (120, 30);

        // Clicks land at the centre of the 120×30 button.
        for (int i = 0; i < c.clicks; ++i)
            click (button, { 60.0f, 15.0f });

        // Enablement is applied after the clicks, so the last row keeps the on state from its
        // click while disabled.
        button.setEnabled (c.enabled);
        const auto image = snapshot (button);
        writePng (image, "square-button-" + juce::String (c.clicks) + (c.enabled ? "" : "-disabled"));

        EXPECT_TRUE (pixelIs (image, kFaceX, kFaceY, juce::Colour (c.face)));
        // The 2-pixel corner is rounded: the very corner pixel is not fully covered.
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0xff);
        // The tolerance of 8 lets the extreme pixel differ slightly from the pure caption colour.
        EXPECT_TRUE (coloursNear (captionColour (image, c.captionDarkerThanFace), juce::Colour (c.caption), 8));
    }
}

TEST (SquareButton, ClicksReportThroughOnClickOnly)
{
    const struct
    {
        const char* what;
        int mode;
        bool enabled;
        bool drag;
        bool expectClick;
        int expectIsOn;
    } cases[] = {
        { "toggle click", SquareButton::toggleMode, true, false, true, 1 },
        { "push click", SquareButton::pushMode, true, false, true, 0 },
        { "toggle press, drag, release", SquareButton::toggleMode, true, true, false, 0 },
        { "push press, drag, release", SquareButton::pushMode, true, true, false, 0 },
        { "disabled toggle", SquareButton::toggleMode, false, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SquareButton button ("Cancel", c.mode);
        button.setSize (120, 30);
        button.setEnabled (c.enabled);

        // Each counter catches one route: the button's own onClick, the base Button onClick, and a
        // Button listener.
        int clicks = 0, listenerClicks = 0, baseClicks = 0;
        button.onClick = [&] (const juce::MouseEvent&) { ++clicks; };
        // The base member needs explicit qualification because SquareButton's own onClick, which
        // takes a MouseEvent, hides it.
        button.juce::Button::onClick = [&] { ++baseClicks; };
        button.onStateChange = [] {};

        struct Counter : juce::Button::Listener
        {
            int* count;
            void buttonClicked (juce::Button*) override { ++*count; }
        } listener;
        // The listener is local to the iteration, so it is removed below before it and the button
        // go out of scope.
        listener.count = &listenerClicks;
        button.addListener (&listener);

        const juce::Point<float> press (10.0f, 10.0f);
        // Equal press and release points make a click; the drag ends at (60, 25), still inside the
        // button, yet no row expects a click from it.
        clickOrDrag (button, press, c.drag ? juce::Point<float> (60.0f, 25.0f) : press);

        EXPECT_EQ (clicks, c.expectClick ? 1 : 0);
        // Only a toggle-mode click leaves the button on; push mode never stays on.
        EXPECT_EQ (button.getIsOn(), c.expectIsOn);
        // Zero in every row, including those where onClick fired.
        EXPECT_EQ (listenerClicks, 0);
        EXPECT_EQ (baseClicks, 0);
        button.removeListener (&listener);
    }
}

TEST (SquareButton, PushModeShowsAPointingHand)
{
    SquareButton push ("OK", SquareButton::pushMode);
    SquareButton toggle ("OK", SquareButton::toggleMode);
    EXPECT_EQ (push.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (toggle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (QuickLabel, SitsAtXFiveSizedToItsText)
{
    const juce::String text ("Click a drawbar to hear it");
    // 42 becomes the label's y position.
    QuickLabel label (text, 42, juce::Colour (0xffe0e020));

    const auto font = label.getFont();
    // Expected bounds are x 5, the given y, the text width rounded up, and a height of 17.
    EXPECT_EQ (label.getBounds(),
               juce::Rectangle<int> (5, 42, (int) std::ceil (font.getStringWidthFloat (text)), 17));
    EXPECT_EQ (label.getText(), text);
    EXPECT_EQ (label.getDescription(), text);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffe0e020));

    // Transparent background: only the text's own pixels are painted.
    const auto image = snapshot (label);
    writePng (image, "quick-label");
    int opaque = 0, clear = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            (image.getPixelAt (x, y).getAlpha() == 0 ? clear : opaque)++;
    EXPECT_GT (opaque, 20);
    // The text covers less than half of the label's pixels.
    EXPECT_GT (clear, opaque);

    // The text is not squeezed: it reaches from the first to the last column of the label.
    auto columnHasInk = [&image] (int x) {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
                return true;
        return false;
    };
    // One column of slack at each edge allows for glyph side bearings.
    EXPECT_TRUE (columnHasInk (0) || columnHasInk (1));
    EXPECT_TRUE (columnHasInk (image.getWidth() - 1) || columnHasInk (image.getWidth() - 2));
}
