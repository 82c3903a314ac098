/*
 * Tests MidiKeyboardWithOverlays, a JUCE MIDI keyboard that draws tinted rectangles over keys,
 * reports right clicks, can show a velocity bubble and can show note numbers. The Keyboard fixture
 * builds a keyboard with 20 px keys for the range 36..96, shows it from note 36 inside a parent,
 * and records every note passed to onRightClick. Painting tests work on snapshots and need no
 * display. Mouse tests first call putOnScreen and skip when it returns false. markBassOctave fills
 * overlays with one rectangle for each key of 36..47 that lies inside the available range, taken
 * from the key layout at the moment of the call.
 */
#include <gtest/gtest.h>

#include "widgets/MidiKeyboardWithOverlays.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// A keyboard of the instrument's range 36..96 showing two octaves from 36, keys 20 wide.
struct Keyboard
{
    Keyboard()
    {
        keyboard.setAvailableRange (36, 96);
        keyboard.setKeyWidth (20.0f);
        // 14 keys of 20 px give 280 px, two octaves of white keys, notes 36 to 59.
        keyboard.setSize (14 * 20, 100);
        keyboard.setLowestVisibleKey (36);
        parent.setSize (400, 200);
        parent.addAndMakeVisible (keyboard);
        keyboard.onRightClick = [this] (int note) { rightClicks.add (note); };
    }

    ~Keyboard()
    {
        // Taking the parent off the desktop here drops its window while the keyboard member still
        // exists.
        if (parent.isOnDesktop())
            parent.removeFromDesktop();
    }

    // JUCE finds the key under the mouse only in a window on the screen.
    bool putOnScreen()
    {
        if (! hasDisplay())
            return false;

        parent.addToDesktop (0);
        parent.setVisible (true);
        // Delivering pending messages lets the new window finish setting up before any mouse event
        // is sent.
        EXPECT_TRUE (deliverPostedMessages());
        return true;
    }

    juce::Point<int> inside (int note) const
    {
        const auto r = keyboard.getRectangleForKey (note);
        const bool black = juce::MidiMessage::isMidiNoteBlack (note);
        // White keys below the black ones; black keys in their upper part.
        return { (int) r.getCentreX(), (int) (black ? r.getY() + r.getHeight() * 0.3f : r.getBottom() - 10.0f) };
    }

    juce::MidiKeyboardState state;
    juce::Component parent;
    MidiKeyboardWithOverlays keyboard { state, juce::KeyboardComponentBase::horizontalKeyboard };
    juce::Array<int> rightClicks;
};
} // namespace

TEST (MidiKeyboardWithOverlays, BassOctaveIsTintedOverTheNormalKeyDrawing)
{
    Keyboard k;
    const auto plain = snapshot (k.keyboard);
    k.keyboard.markBassOctave();
    const auto marked = snapshot (k.keyboard);
    writePng (marked, "keyboard-bass-octave");

    ASSERT_EQ (k.keyboard.overlays.size(), 12);

    for (int note = 36; note <= 59; ++note)
    {
        SCOPED_TRACE (note);
        const auto p = k.inside (note);
        const bool black = juce::MidiMessage::isMidiNoteBlack (note);
        const auto under = plain.getPixelAt (p.x, p.y);
        // Notes 36..47 must show the plain drawing under half-transparent yellow on black keys and
        // red on white keys, and 48..59 must be unchanged, each with a tolerance of 3.
        const auto expected = note <= 47 ? under.overlaidWith (juce::Colour (black ? 0x80ffff00 : 0x80ff0000)) : under;
        EXPECT_TRUE (pixelIs (marked, p.x, p.y, expected, 3));
    }

    // Colours set by the owner apply from the next paint; an overlay's own colour wins.
    k.keyboard.whiteKeyOverlayColour = juce::Colour (0x8000ff00);
    // overlays[0] is note 36: its opaque colour replaces the key pixel entirely, while note 38
    // takes the new white-key colour over the plain drawing.
    k.keyboard.overlays.getReference (0).colour = juce::Colour (0xff0000ff); // note 36
    const auto recoloured = snapshot (k.keyboard);
    const auto c = k.inside (36), d = k.inside (38);
    EXPECT_TRUE (pixelIs (recoloured, c.x, c.y, juce::Colour (0xff0000ff)));
    EXPECT_TRUE (pixelIs (recoloured, d.x, d.y, plain.getPixelAt (d.x, d.y).overlaidWith (juce::Colour (0x8000ff00)), 3));
}

TEST (MidiKeyboardWithOverlays, OverlaysKeepTheirRectanglesUntilMarkedAgain)
{
    Keyboard k;
    k.keyboard.markBassOctave();
    k.keyboard.markBassOctave();
    ASSERT_EQ (k.keyboard.overlays.size(), 12); // replaced, not duplicated

    const auto before = k.keyboard.overlays[2].area; // note 38
    EXPECT_EQ (before, k.keyboard.getRectangleForKey (38));

    // A wider key moves key 38's rectangle but not the stored overlay, which only follows after
    // markBassOctave runs again.
    k.keyboard.setKeyWidth (30.0f);
    EXPECT_EQ (k.keyboard.overlays[2].area, before);
    EXPECT_NE (k.keyboard.getRectangleForKey (38), before);

    k.keyboard.markBassOctave();
    EXPECT_EQ (k.keyboard.overlays[2].area, k.keyboard.getRectangleForKey (38));
}

TEST (MidiKeyboardWithOverlays, BassOctaveOutsideTheRangeMarksOnlyTheKeysItHas)
{
    const struct
    {
        int low, high, overlays;
    } cases[] = { { 48, 96, 0 }, { 40, 96, 8 }, { 0, 127, 12 }, { 36, 40, 5 } };

    for (const auto& c : cases)
    {
        Keyboard k;
        k.keyboard.setAvailableRange (c.low, c.high);
        k.keyboard.markBassOctave();
        EXPECT_EQ (k.keyboard.overlays.size(), c.overlays) << c.low << ".." << c.high;
        // The snapshot checks that painting works with each overlay count.
        snapshot (k.keyboard);
    }
}

TEST (MidiKeyboardWithOverlaysOnScreen, LeftButtonPlaysRightButtonOnlyReports)
{
    Keyboard k;
    if (! k.putOnScreen())
        GTEST_SKIP() << "needs a display";

    const auto at = k.inside (49).toFloat();

    // A left press sounds note 49 on channel 1 and its release stops it, with no right-click
    // report.
    k.keyboard.mouseDown (mouseEventAt (k.keyboard, at, at, false));
    EXPECT_TRUE (k.state.isNoteOn (1, 49));
    k.keyboard.mouseUp (mouseEventAt (k.keyboard, at, at, false));
    EXPECT_FALSE (k.state.isNoteOn (1, 49));
    EXPECT_TRUE (k.rightClicks.isEmpty());

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // A right press and drag sound nothing; only the release reports, with the note under the
    // mouse at release, 49.
    k.keyboard.mouseDown (mouseEventAt (k.keyboard, at, at, false, right));
    k.keyboard.mouseDrag (mouseEventAt (k.keyboard, k.inside (50).toFloat(), at, true, right));
    EXPECT_FALSE (k.state.isNoteOn (1, 49));
    EXPECT_FALSE (k.state.isNoteOn (1, 50));
    k.keyboard.mouseUp (mouseEventAt (k.keyboard, at, at, false, right));
    EXPECT_EQ (k.rightClicks, juce::Array<int> ({ 49 }));

    // Beyond the last visible key there is no note.
    k.keyboard.setAvailableRange (36, 40);
    const juce::Point<float> past (250.0f, 50.0f);
    k.keyboard.mouseUp (mouseEventAt (k.keyboard, past, past, false, right));
    EXPECT_EQ (k.rightClicks, juce::Array<int> ({ 49, -1 }));

    // Without a callback a right click does nothing at all.
    k.keyboard.onRightClick = nullptr;
    // With no callback set, this release must neither report nor fail.
    k.keyboard.mouseUp (mouseEventAt (k.keyboard, at, at, false, right));
}

TEST (MidiKeyboardWithOverlaysOnScreen, DraggingAcrossKeysMovesTheNote)
{
    Keyboard k;
    if (! k.putOnScreen())
        GTEST_SKIP() << "needs a display";

    const auto from = k.inside (48).toFloat(), to = k.inside (52).toFloat();
    k.keyboard.mouseDown (mouseEventAt (k.keyboard, from, from, false));
    // Dragging from 48 to 52 sounds 52; releasing there stops it.
    k.keyboard.mouseDrag (mouseEventAt (k.keyboard, to, from, true));
    EXPECT_FALSE (k.state.isNoteOn (1, 60));
    EXPECT_TRUE (k.state.isNoteOn (1, 52));
    k.keyboard.mouseUp (mouseEventAt (k.keyboard, to, from, true));
    EXPECT_FALSE (k.state.isNoteOn (1, 52));
}

TEST (MidiKeyboardWithOverlaysOnScreen, VelocityBubbleFollowsTheMouseHeight)
{
    const struct
    {
        int y;
        float keyHeight;
        int velocity;
    } cases[] = { { 0, 101.0f, 0 }, { 50, 101.0f, 63 }, { 100, 101.0f, 127 }, { 30, 61.5f, 63 },
                  { 10, 2.0f, 1270 }, { 10, 1.0f, -1 }, { 10, 0.5f, -1 }, { 10, 0.0f, -1 } };

    // Heights of 1 or less give -1; other results are not clamped to 127, as y 10 over height 2
    // gives 1270.
    for (const auto& c : cases)
        EXPECT_EQ (MidiKeyboardWithOverlays::velocityForHeight (c.y, c.keyHeight), c.velocity)
            << c.y << " over " << c.keyHeight;

    Keyboard k;
    if (! k.putOnScreen())
        GTEST_SKIP() << "needs a display";

    auto& bubble = k.keyboard.getBubble();
    EXPECT_EQ (bubble.getParentComponent(), &k.keyboard);
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.findColour (juce::BubbleComponent::backgroundColourId), juce::Colour (0xffffffff));

    const auto at = k.inside (50).toFloat();
    k.keyboard.mouseMove (mouseEventAt (k.keyboard, at, at, false, juce::ModifierKeys()));
    EXPECT_FALSE (bubble.isVisible()); // off unless the owner asks

    k.keyboard.showVelocityBubble = true;
    const juce::Point<float> past (250.0f, 50.0f);
    k.keyboard.setAvailableRange (36, 40);
    k.keyboard.mouseMove (mouseEventAt (k.keyboard, past, past, false, juce::ModifierKeys()));
    EXPECT_FALSE (bubble.isVisible()); // over no key

    k.keyboard.setAvailableRange (36, 96);
    k.keyboard.mouseMove (mouseEventAt (k.keyboard, at, at, false, juce::ModifierKeys()));
    EXPECT_TRUE (bubble.isVisible());
}

TEST (MidiKeyboardWithOverlays, NoteNumbersOnWhiteKeysOnlyWhenAsked)
{
    Keyboard k;
    const auto countDarkPixels = [&k] {
        const auto image = snapshot (k.keyboard);
        const auto r = k.keyboard.getRectangleForKey (50).toNearestInt(); // D, which has no octave label
        int dark = 0;
        // Scans the band 16 to 28 px above the bottom of key 50, counting pixels darker than
        // brightness 0.6; a plain white key has none there.
        for (int y = r.getBottom() - 28; y < r.getBottom() - 16; ++y)
            for (int x = r.getX() + 2; x < r.getRight() - 1; ++x)
                dark += image.getPixelAt (x, y).getBrightness() < 0.6f ? 1 : 0;
        return dark;
    };

    EXPECT_EQ (countDarkPixels(), 0);
    k.keyboard.showNoteNumbers = true;
    EXPECT_GT (countDarkPixels(), 5);
    writePng (snapshot (k.keyboard), "keyboard-note-numbers");
}
