// The logo (letter boxes and the spinning gear) and the about screen (fractal, credits, fades).

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/CQorLogo.h"
#include "widgets/QorAnimatedAboutScreen.h"

#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// Builds a click at (5, 5) on target with the given modifier keys, using the main mouse source and
// default pressure, orientation, rotation and tilt. The target is both event and originating
// component, the press position equals the current one, with one click and no drag, so handlers
// can be called directly without a real mouse.
juce::MouseEvent makeMouseEvent (juce::Component& target, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position (5.0f, 5.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false);
}

// Paints into an offscreen ARGB image, so no display is needed; each side is at least 1 px in case
// the component has no size yet. The widgets change state while painting (gear turn, hue offset),
// so each call is exactly one such step.
void paintOnce (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    component.paint (g);
}

juce::Point<float> firstPoint (const juce::Path& path)
{
    // Yields the start of the path's first element; an empty path fails the expectation.
    juce::Path::Iterator i (path);
    EXPECT_TRUE (i.next());
    return { i.x1, i.y1 };
}

/** The direction of the gear's first outline point, seen from the centre of the area. */
double orientation (const CQorLogo& logo)
{
    const auto p = firstPoint (logo.symbol) - logo.symbolArea.getCentre();
    return std::atan2 ((double) p.y, (double) p.x);
}

double angleDifference (double a, double b)
{
    // Wraps a - b into [-pi, pi] so a turn across the atan2 seam is measured the short way: a =
    // 3.0, b = -3.0 gives 6.0, then 6.0 - 2 pi ≈ -0.283.
    auto d = a - b;

    while (d > juce::MathConstants<double>::pi)
        d -= juce::MathConstants<double>::twoPi;
    while (d < -juce::MathConstants<double>::pi)
        d += juce::MathConstants<double>::twoPi;

    return d;
}
} // namespace

//==============================================================================
TEST (CQorLogo, PathDataIsASixteenToothGearStream)
{
    // The table is 837 bytes whose last two are zero; the walk below covers the first 835.
    const auto* data = CQorLogo::pathData;
    ASSERT_EQ (sizeof (CQorLogo::pathData), 837u);
    EXPECT_EQ (data[835], 0);
    EXPECT_EQ (data[836], 0);

    // Walk the stream: command bytes and their little-endian floats.
    std::map<char, int> commands;
    std::vector<juce::Point<float>> endPoints;
    size_t pos = 0;

    const auto readFloat = [&]
    {
        float f;
        std::memcpy (&f, data + pos, 4);
        pos += 4;
        return f;
    };

    // Byte count traced: 'n' (1) + 'm' with two floats (9) + 47 'l' (423) + 16 'b' with six floats
    // (400) + 'c' (1) + 'e' (1) = 835, so the break at 'e' leaves pos exactly at 835. Commands
    // other than m, l, b and e carry no floats here and are only counted.
    while (pos < 835)
    {
        const auto command = (char) data[pos++];
        ++commands[command];

        if (command == 'm' || command == 'l')
        {
            const auto x = readFloat();
            endPoints.push_back ({ x, readFloat() });
        }
        else if (command == 'b')
        {
            // A 'b' segment holds two control points before its end point; only the end point is
            // kept as a corner.
            for (int i = 0; i < 4; ++i)
                readFloat();
            const auto x = readFloat();
            endPoints.push_back ({ x, readFloat() });
        }
        else if (command == 'e')
        {
            break;
        }
    }

    EXPECT_EQ (pos, 835u);
    EXPECT_EQ (data[0], 'n');
    EXPECT_EQ (commands['n'], 1);
    EXPECT_EQ (commands['m'], 1);
    EXPECT_EQ (commands['l'], 47);
    EXPECT_EQ (commands['b'], 16);
    EXPECT_EQ (commands['c'], 1);
    EXPECT_EQ (commands['e'], 1);

    // Every corner lies on the root circle (7.8) or the tip circle (8.96) around the centre of a
    // square of about 17.9 units; the first at the root.
    juce::Path path;
    // The stream reads the table in place without copying it.
    juce::MemoryInputStream stream (data, 837, false);
    path.loadPathFromStream (stream);
    EXPECT_TRUE (path.isUsingNonZeroWinding());
    const auto bounds = path.getBounds();
    EXPECT_NEAR (bounds.getWidth(), 17.9f, 0.1f);
    EXPECT_NEAR (bounds.getHeight(), 17.9f, 0.1f);
    const auto centre = bounds.getCentre();

    int tips = 0, roots = 0;

    // 1 'm' + 47 'l' + 16 'b' give 64 end points, which must split into 32 on the tip circle and
    // 32 on the root circle within 0.02; any other radius is reported with its value.
    for (const auto& p : endPoints)
    {
        const auto r = p.getDistanceFrom (centre);

        if (std::abs (r - 8.96f) < 0.02f)
            ++tips;
        else if (std::abs (r - 7.8f) < 0.02f)
            ++roots;
        else
            ADD_FAILURE() << "point at radius " << r;
    }

    EXPECT_EQ (tips, 32);
    EXPECT_EQ (roots, 32);
    EXPECT_NEAR (endPoints.front().getDistanceFrom (centre), 7.8f, 0.02f);

    // Each tooth: tip corners 6.8 degrees apart, 22.5 degrees per tooth.
    const auto angleOf = [&] (juce::Point<float> p)
    { return juce::radiansToDegrees (std::atan2 (p.y - centre.y, p.x - centre.x)); };

    // endPoints[2] and [3] are taken as the first tooth's tip corners and endPoints[6] as the
    // matching corner of the next tooth, so the gaps test the tip width (6.8 degrees) and the
    // pitch (360 / 16 = 22.5 degrees), each within 0.01 rad.
    EXPECT_NEAR (angleDifference (juce::degreesToRadians (angleOf (endPoints[3])),
                                  juce::degreesToRadians (angleOf (endPoints[2]))),
                 juce::degreesToRadians (6.8), 0.01);
    EXPECT_NEAR (angleDifference (juce::degreesToRadians (angleOf (endPoints[6])),
                                  juce::degreesToRadians (angleOf (endPoints[2]))),
                 juce::degreesToRadians (22.5), 0.01);
}

TEST (CQorLogo, LaysOutItsBoxesAndGearForTheEditorsSize)
{
    CQorLogo logo;
    logo.setSize (150, 50);
    EXPECT_EQ (logo.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (logo.colour, juce::Colour (0xffffffff));
    EXPECT_EQ (logo.angle, 0.0f);

    // The boxes and symbol area are set during paint, so they are checked only after one.
    paintOnce (logo);

    // For 150 x 50 the three 46 px squares sit 2 px from the edges with 4 px gaps (x 2, 52, 102);
    // the gear's 21 px square starts at the last box's centre (125, 25).
    EXPECT_EQ (logo.boxes[0], juce::Rectangle<float> (2.0f, 2.0f, 46.0f, 46.0f));
    EXPECT_EQ (logo.boxes[1], juce::Rectangle<float> (52.0f, 2.0f, 46.0f, 46.0f));
    EXPECT_EQ (logo.boxes[2], juce::Rectangle<float> (102.0f, 2.0f, 46.0f, 46.0f));
    EXPECT_EQ (logo.symbolArea, juce::Rectangle<float> (125.0f, 25.0f, 21.0f, 21.0f));

    // The gear fills its area, centred, keeping its proportions.
    const auto gear = logo.symbol.getBounds();
    EXPECT_NEAR (gear.getWidth(), 21.0f, 0.05f);
    // 135.5, 35.5 is the centre of symbolArea: 125 + 21 / 2 and 25 + 21 / 2.
    EXPECT_NEAR (gear.getCentreX(), 135.5f, 0.05f);
    EXPECT_NEAR (gear.getCentreY(), 35.5f, 0.05f);
}

TEST (CQorLogo, DrawsInItsColour)
{
    CQorLogo logo;
    logo.setSize (150, 50);
    logo.colour = juce::Colour (0xff40c0ff);

    juce::Image image (juce::Image::ARGB, 150, 50, true);
    {
        juce::Graphics g (image);
        logo.paint (g);
    }

    // The box outline at the middle of the first box's left edge, and the centre of the gear.
    EXPECT_GT (image.getPixelAt (2, 25).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (135, 35), logo.colour);
    // (40, 44) lies inside the first box away from its outline, where nothing is drawn and the
    // cleared image stays transparent.
    EXPECT_EQ (image.getPixelAt (40, 44).getAlpha(), 0);
}

TEST (CQorLogo, TheGearTurnsByAngleAtEveryPaint)
{
    struct Case
    {
        float angle;
        double stepPerPaint;
    };

    // A positive angle turns the gear by that many radians per paint; zero and negative angles
    // such as -0.1 leave it unturned, so their step is 0.
    const Case cases[] = { { 0.05f, 0.05 }, { 0.2f, 0.2 }, { 0.0f, 0.0 }, { -0.1f, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.angle);
        CQorLogo logo;
        logo.setSize (150, 50);
        paintOnce (logo);
        const auto start = orientation (logo);

        logo.angle = c.angle;

        // After i paints the total turn is step times i, e.g. 0.2, 0.4, 0.6 for angle 0.2, within
        // 2e-3 rad.
        for (int i = 1; i <= 3; ++i)
        {
            paintOnce (logo);
            EXPECT_NEAR (angleDifference (orientation (logo), start), c.stepPerPaint * i, 2.0e-3);
        }

        // With angle 0 the gear keeps the orientation it reached.
        const auto reached = orientation (logo);
        logo.angle = 0.0f;
        paintOnce (logo);
        EXPECT_NEAR (angleDifference (orientation (logo), reached), 0.0, 1.0e-3);
    }
}

TEST (CQorLogo, ReportsEveryMouseReleaseWithAnyButton)
{
    CQorLogo logo;
    logo.setSize (150, 50);
    logo.mouseUp (makeMouseEvent (logo, juce::ModifierKeys::leftButtonModifier)); // nothing set: nothing happens

    int clicks = 0;
    logo.onClick = [&] (const juce::MouseEvent& e)
    {
        EXPECT_EQ (e.eventComponent, &logo);
        ++clicks;
    };

    // A release of each button fires onClick, so three releases count three.
    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                         juce::ModifierKeys::middleButtonModifier })
        logo.mouseUp (makeMouseEvent (logo, juce::ModifierKeys (button)));

    EXPECT_EQ (clicks, 3);
}

//==============================================================================
TEST (QorAnimatedAboutScreen, StartsHiddenWithACleared512By256Fractal)
{
    // A fresh screen is hidden, opaque and buffered (a cached component image is set), its 512 x
    // 256 RGB fractal cleared to black, the frame counter at 0 and the hue offset at 0.9.
    QorAnimatedAboutScreen screen;

    EXPECT_TRUE (screen.credits.isEmpty());
    EXPECT_EQ (screen.frameCounter, 0);
    EXPECT_FLOAT_EQ (screen.huePhase, 0.9f);
    EXPECT_EQ (screen.fractalImage.getWidth(), 512);
    EXPECT_EQ (screen.fractalImage.getHeight(), 256);
    EXPECT_EQ (screen.fractalImage.getFormat(), juce::Image::RGB);
    EXPECT_EQ (screen.fractalImage.getPixelAt (10, 10), juce::Colour (0xff000000));
    EXPECT_TRUE (screen.isOpaque());
    EXPECT_NE (screen.getCachedComponentImage(), nullptr);
    EXPECT_FALSE (screen.isVisible());
}

TEST (QorAnimatedAboutScreen, CreditsNameTheProductVersionAndBuildDate)
{
    QorAnimatedAboutScreen screen;
    screen.showCredits();

    const auto& credits = screen.credits;
    EXPECT_TRUE (credits.startsWith ("\nQor Kestrum\n\nCode by: "));
    // The leading newline of credits makes the first of the eight lines empty.
    const auto lines = juce::StringArray::fromLines (credits);
    ASSERT_EQ (lines.size(), 8);
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], "Qor Kestrum");
    EXPECT_EQ (lines[2], "");
    EXPECT_TRUE (lines[3].startsWith ("Code by: ") && lines[3].length() > 9);
    EXPECT_TRUE (lines[4].startsWith ("UI by: ") && lines[4].length() > 7);
    EXPECT_TRUE (lines[5].isNotEmpty());
    EXPECT_EQ (lines[6], "");
    EXPECT_TRUE (lines[7].startsWith ("Version: 1.0.0 - build date: "));
    EXPECT_TRUE (lines[7].endsWith (" "));

    // The build date reads like "3 Dec 2026": day without a leading zero, English month, year.
    const auto date = QorAnimatedAboutScreen::getBuildDate();
    EXPECT_EQ (lines[7], "Version: 1.0.0 - build date: " + date + " ");
    const auto parts = juce::StringArray::fromTokens (date, " ", "");
    ASSERT_EQ (parts.size(), 3);
    // The day must be digits with no leading zero, the month one of twelve English abbreviations,
    // the year four digits.
    EXPECT_TRUE (parts[0].containsOnly ("0123456789") && ! parts[0].startsWith ("0"));
    EXPECT_TRUE (
        juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
            .contains (parts[1]));
    EXPECT_EQ (parts[2].length(), 4);
    EXPECT_GE (parts[2].getIntValue(), 2023);
}

TEST (QorAnimatedAboutScreen, RendersTheMandelbrotSetInCyclingHues)
{
    QorAnimatedAboutScreen screen;
    screen.setSize (512, 256);
    paintOnce (screen);

    const auto& image = screen.fractalImage;

    // Inside the set (c near 0 and near -1): black.
    EXPECT_EQ (image.getPixelAt (282, 128), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (111, 128), juce::Colour (0xff000000));

    // c = -1.65 - 1i escapes at the second iteration (k = 1) with |z|^2 = 5.2953, so
    // n = int (32 ln (2.75 - ln ln |z|) / ln 32) = 9; the first paint uses the hue offset 0.9.
    const auto expected = juce::Colours::red.withHue (9.0f / 32.0f * 0.333f + 0.9f);
    EXPECT_EQ (image.getPixelAt (0, 0), expected);

    // Escaped points are fully saturated, bright, opaque hues of red.
    const auto edge = image.getPixelAt (400, 60);
    EXPECT_NE (edge, juce::Colour (0xff000000));
    EXPECT_FLOAT_EQ (edge.getSaturation(), 1.0f);
    EXPECT_FLOAT_EQ (edge.getBrightness(), 1.0f);

    // The next paint shifts every hue by 0.005.
    paintOnce (screen);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red.withHue (9.0f / 32.0f * 0.333f + 0.905f));
}

TEST (QorAnimatedAboutScreen, EveryPaintAdvancesTheHueOffsetAndWrapsIt)
{
    struct Case
    {
        float before, after;
    };

    // The offset grows 0.005 per paint and wraps at 1: 0.994 gives 0.999, still below 1, while
    // 0.996 gives 1.001, which wraps to 0.001.
    const Case cases[] = { { 0.9f, 0.905f }, { 0.0f, 0.005f }, { 0.994f, 0.999f }, { 0.996f, 0.001f } };

    QorAnimatedAboutScreen screen;
    screen.setSize (64, 32);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.before);
        screen.huePhase = c.before;
        paintOnce (screen);
        EXPECT_NEAR (screen.huePhase, c.after, 1.0e-5f);
        EXPECT_LT (screen.huePhase, 1.0f);
    }
}

TEST (QorAnimatedAboutScreen, DrawsTheCreditsOnlyForTheFirst750Frames)
{
    QorAnimatedAboutScreen screen;
    screen.setSize (1024, 512);
    screen.showCredits();

    // Paints the given frame into a fresh RGB image and counts pixels of the credit text colour
    // inside the centred 400 x 200 box (x 312..711, y 156..355 of 1024 x 512).
    const auto creditPixels = [&] (int frame)
    {
        screen.frameCounter = frame;
        juce::Image image (juce::Image::RGB, 1024, 512, true);
        {
            juce::Graphics g (image);
            screen.paint (g);
        }

        int count = 0;
        for (int y = 156; y < 356; ++y)
            for (int x = 312; x < 712; ++x)
                if (image.getPixelAt (x, y) == juce::Colour (0xfff0f0fa))
                    ++count;

        // Nothing is drawn outside the credits box but the fractal.
        for (int y = 0; y < 512; y += 7)
            EXPECT_NE (image.getPixelAt (5, y), juce::Colour (0xfff0f0fa));

        return count;
    };

    // Frames 0 to 749 draw the credits; from 750 on nothing in that colour is drawn.
    EXPECT_GT (creditPixels (0), 50);
    EXPECT_GT (creditPixels (749), 50);
    EXPECT_EQ (creditPixels (750), 0);
    EXPECT_EQ (creditPixels (751), 0);
}

TEST (QorAnimatedAboutScreen, FadesInOnShowCreditsAndOutOnAnyMousePress)
{
    if (! kestrum::test::hasDisplay())
        GTEST_SKIP() << "needs a display";

    juce::Component window;
    window.setSize (400, 200);
    // The screen runs inside a temporary desktop window, which is why this test needs a display.
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        QorAnimatedAboutScreen screen;
        screen.setBounds (window.getLocalBounds());
        juce::Component other;
        window.addChildComponent (screen);
        window.addAndMakeVisible (other);

        // showCredits makes the screen visible, raises it above the sibling added after it, and
        // starts a fade from below half opacity up to 1.
        screen.showCredits();
        EXPECT_TRUE (screen.isVisible());
        EXPECT_EQ (window.getIndexOfChildComponent (&screen), window.getNumChildComponents() - 1);
        EXPECT_LT (screen.getAlpha(), 0.5f);

        EXPECT_TRUE (kestrum::test::waitFor ([&screen] { return screen.getAlpha() == 1.0f; }));
        EXPECT_FLOAT_EQ (screen.getAlpha(), 1.0f);

        // A press with either button hides the screen at once.
        screen.mouseDown (makeMouseEvent (screen, juce::ModifierKeys (button)));
        EXPECT_FALSE (screen.isVisible());
        // Waiting until the desktop animator is idle leaves no fade running on the screen when it
        // is removed and destroyed at the end of this iteration.
        EXPECT_TRUE (kestrum::test::waitFor ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
        window.removeChildComponent (&screen);
        window.removeChildComponent (&other);
    }
}

TEST (QorAnimatedAboutScreen, AnimatesWhileItsOwnerAdvancesTheFrames)
{
    if (! kestrum::test::hasDisplay())
        GTEST_SKIP() << "needs a display";

    juce::Component window;
    window.setSize (512, 256);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    QorAnimatedAboutScreen screen;
    screen.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (screen);
    screen.showCredits();

    // The owner's 33 ms timer: one frame per tick, at most 750, and a repaint each time.
    struct Ticker : juce::Timer
    {
        QorAnimatedAboutScreen& s;
        explicit Ticker (QorAnimatedAboutScreen& screenToDrive)
            : s (screenToDrive)
        {
        }

        void timerCallback() override
        {
            // Clamped at creditFrames so the counter never passes the last credit frame; the
            // repaint leads to a paint that advances the hue offset.
            s.frameCounter = juce::jmin (s.frameCounter + 1, QorAnimatedAboutScreen::creditFrames);
            s.repaint();
        }
    } ticker (screen);

    ticker.startTimer (33);
    const auto hueBefore = screen.huePhase;
    // Each paint computes the fractal, so a loaded machine may take a while.
    EXPECT_TRUE (kestrum::test::waitFor ([&] { return screen.frameCounter >= 5 && screen.huePhase != hueBefore; }));
    ticker.stopTimer();

    EXPECT_GE (screen.frameCounter, 5);
    EXPECT_NE (screen.huePhase, hueBefore);
}
