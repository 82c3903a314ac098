/*
 * Exercises QorSlideMenu, a side panel that slides in over a dimming cover, through a Menu fixture
 * that builds a 400 x 300 menu with four entries and records each id passed to onItemSelected.
 * Most tests call the menu's mouse and key handlers directly, then wait on the message loop with
 * waitFor and waitPast, since a pick is only reported once the closing animation has run.
 * Rendering checks take snapshots and compare single pixels against colours worked out in the
 * comments. The on-screen test puts the menu on a desktop page and is skipped without a display.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "widgets/QorSlideMenu.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// Kept short so the waits on the closing and on the delayed pick finish quickly; later waits are
// given as multiples of it.
constexpr int kAnimationMs = 60;
// One dark and one light background, so separator lines come out lightened on the first and
// darkened on the second.
const juce::Colour kDark (0xff203040);
const juce::Colour kLight (0xffd0d8e0);

// A menu of 400 x 300 with a panel of 150 x 300, items 30 high.
struct Menu
{
    // Entries are added in a fixed order the tests index into: 0 is an item with id 7, 1 a
    // separator captioned "Group", 2 an item with id -1 and 3 a bare separator.
    explicit Menu (juce::Colour background = kDark)
    {
        menu = std::make_unique<QorSlideMenu> (400, 300, "Menu");
        menu->setBackgroundColour (background);
        menu->setAnimationTime (kAnimationMs);
        menu->setPanelSize (150, 300);
        menu->addItem ("Open", 7, "Ctrl+O");
        menu->addItem ("-Group", 0, {});
        menu->addItem ("Unnumbered", -1, {});
        menu->addItem ("-", 0, {});
        // The callback captures this, so a Menu must stay where it was built; a copy or move would
        // leave the callback writing into the old object.
        menu->onItemSelected = [this] (int id) { picks.add (id); };
    }

    // getItem is dereferenced without a check, so the index must lie in 0 .. getNumItems() - 1.
    juce::Label& item (int index) { return *menu->getItem (index); }

    // A release on a component the menu hears, as JUCE hands it to the menu.
    void releaseOn (juce::Component& c) { menu->mouseUp (mouseEventAt (c, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false)); }
    // Sends a move with no buttons held as if over c, which is what the menu uses to pick the
    // label to highlight.
    void moveOver (juce::Component& c)
    {
        menu->mouseMove (mouseEventAt (c, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false, juce::ModifierKeys()));
    }

    // Held by pointer so a test can destroy the menu with reset while its pending steps are still
    // queued.
    std::unique_ptr<QorSlideMenu> menu;
    juce::Array<int> picks;
};

// Expands to an if without braces, so it must stand as a whole statement at the top of a test
// body; GTEST_SKIP returns from the test.
#define NEEDS_DISPLAY()                                                                                                \
    if (! hasDisplay())                                                                                                \
    GTEST_SKIP() << "needs a display"
} // namespace

TEST (QorSlideMenu, IsBuiltHiddenWithItsPanelOutOfSight)
{
    // With the defaults the panel is 200 wide and parked its own width to the left, at x = -200,
    // while the cover spans the whole menu.
    QorSlideMenu menu (400, 300, "Title");
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (menu.getPanel().getBounds(), juce::Rectangle<int> (-200, 0, 200, 300));
    EXPECT_EQ (menu.getShownBounds(), juce::Rectangle<int> (0, 0, 200, 300));
    EXPECT_EQ (menu.getCover().getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (menu.getItemHeight(), 30);
    EXPECT_EQ (menu.getAnimationTime(), 250);
    EXPECT_EQ (menu.getPanel().title, "Title");

    // Resizing the menu must carry the cover to the new size.
    menu.setSize (500, 350);
    EXPECT_EQ (menu.getCover().getBounds(), juce::Rectangle<int> (0, 0, 500, 350));
}

TEST (QorSlideMenu, ItemSpacingIsAClampedPercentageOfTheItemHeight)
{
    const struct
    {
        int height, percent, spacing;
    } cases[] = { { 30, 80, 15 }, { 30, 50, 15 }, { 30, 20, 6 }, { 30, -10, 0 }, { 7, 50, 3 }, { 0, 50, 0 } };

    for (const auto& c : cases)
    {
        QorSlideMenu menu (100, 100, {});
        // The percent is clamped to 0 .. 50 and the result truncated: 30 at 80 % gives 50 % of 30
        // = 15, 30 at 20 % gives 6, 7 at 50 % gives 3.5 cut to 3, and a negative percent gives 0.
        menu.setItemHeight (c.height, c.percent);
        EXPECT_EQ (menu.getItemSpacing(), c.spacing) << c.height << " at " << c.percent << " %";
        EXPECT_EQ (menu.getPanel().itemHeight, c.height);
    }
}

TEST (QorSlideMenu, EntriesAreItemsOrSeparatorsWithAContrastingLine)
{
    const struct
    {
        juce::Colour background;
        juce::Colour line; // white or black at alpha 0.25 over the background
    } cases[] = { { kDark, kDark.overlaidWith (juce::Colour (0x40ffffff)) },
                  { kLight, kLight.overlaidWith (juce::Colour (0x40000000)) } };

    for (const auto& c : cases)
    {
        Menu m (c.background);
        // Separators count as items, so all four entries of the fixture are counted.
        ASSERT_EQ (m.menu->getNumItems(), 4);

        auto& open = m.item (0);
        EXPECT_NE (dynamic_cast<QorSlideMenu::MenuLabel*> (&open), nullptr);
        EXPECT_EQ (open.getText(), "Open");
        // The numeric id is kept as the component ID in text form.
        EXPECT_EQ (open.getComponentID(), "7");
        EXPECT_EQ (open.getParentComponent(), &m.menu->getPanel());

        // The separator's text loses its leading "-", while its name keeps the marker.
        auto* group = dynamic_cast<QorSlideMenu::MenuSeparator*> (&m.item (1));
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getText(), "Group");
        EXPECT_EQ (group->getName(), "-");
        EXPECT_EQ (group->getComponentID(), "-2");
        EXPECT_TRUE (coloursNear (group->lineColour, c.line, 1)) << group->lineColour.toDisplayString (true);

        // A captioned separator draws its line along the bottom edge, a bare one at half height.
        for (int index : { 1, 3 })
        {
            // Each separator is sized 100 x 20, so row 19 is the bottom edge and row 10 half
            // height; where no line is expected the pixel must stay untouched, which is what
            // juce::Colour() stands for.
            auto& separator = m.item (index);
            separator.setSize (100, 20);
            const auto image = snapshot (separator);
            const bool captioned = index == 1;
            EXPECT_TRUE (pixelIs (image, 5, 19, captioned ? c.line : juce::Colour(), 3)) << index;
            EXPECT_TRUE (pixelIs (image, 5, 10, captioned ? juce::Colour() : c.line, 3)) << index;
        }
    }
}

TEST (QorSlideMenu, PanelDrawsItsTitleBarDarkerAndShortcutsAtTheRight)
{
    // A blue-grey of 100, 150, 200 lets the title bar be traced: each channel x 5/7 gives 71, 107,
    // 142, that is 0x47, 0x6b, 0x8e.
    Menu m (juce::Colour (0xff6496c8)); // (100, 150, 200)
    m.menu->showMenu();
    auto& panel = m.menu->getPanel();
    // The panel is placed at its shown bounds by hand, so the snapshot does not wait on the slide.
    panel.setBounds (m.menu->getShownBounds());
    const auto image = snapshot (panel);
    writePng (image, "slide-menu-panel");

    EXPECT_TRUE (pixelIs (image, 148, 2, juce::Colour (0xff476b8e), 1)); // each channel x 5/7
    EXPECT_TRUE (pixelIs (image, 148, 200, juce::Colour (0xff6496c8), 1)); // below the items
    EXPECT_TRUE (pixelIs (image, 148, 290, juce::Colour (0xff6496c8), 1));

    int white = 0; // the title, in white at the left of the bar
    for (int x = 5; x < 60; ++x)
        for (int y = 5; y < 25; ++y)
            white += image.getPixelAt (x, y).getBrightness() > 0.95f ? 1 : 0;
    EXPECT_GT (white, 10);

    // The shortcut text of the first item ends near the right edge of its row.
    auto& open = m.item (0);
    // The first item sits just under a 35-pixel title bar and spans the 150-wide panel at the item
    // height of 30.
    ASSERT_EQ (open.getBounds(), juce::Rectangle<int> (0, 35, 150, 30));
    int shortcutPixels = 0;
    for (int x = 100; x < 150; ++x)
        for (int y = 35; y < 65; ++y)
            shortcutPixels += image.getPixelAt (x, y).getBrightness() > 0.95f ? 1 : 0;
    EXPECT_GT (shortcutPixels, 10);
}

TEST (QorSlideMenu, HoverHighlightsTheLabelUnderTheMouseOnly)
{
    Menu m (juce::Colour (0xff6496c8));
    // Traced from 100, 150, 200: 255 - 155 x 5/7 is about 144, 255 - 105 x 5/7 = 180 and 255 - 55
    // x 5/7 about 215, giving 0x90, 0xb4, 0xd7.
    const juce::Colour highlight (0xff90b4d7); // 255 - (255 - c) x 5/7

    m.moveOver (m.item (0));
    EXPECT_TRUE (coloursNear (m.item (0).findColour (juce::Label::backgroundColourId), highlight, 1));

    m.moveOver (m.item (2));
    // Moving to another label puts the previous one back to transparent white rather than leaving
    // it lit.
    EXPECT_EQ (m.item (0).findColour (juce::Label::backgroundColourId), juce::Colour (0x00ffffff));
    EXPECT_TRUE (coloursNear (m.item (2).findColour (juce::Label::backgroundColourId), highlight, 1));

    // A move over the panel outside every label must clear all highlights, separators included.
    m.moveOver (m.menu->getPanel()); // the title bar
    for (int i = 0; i < m.menu->getNumItems(); ++i)
        EXPECT_EQ (m.item (i).findColour (juce::Label::backgroundColourId), juce::Colour (0x00ffffff)) << i;
}

TEST (QorSlideMenu, PickedItemIsReportedAfterTheClosingAnimation)
{
    const struct
    {
        const char* what;
        int entry; // -1: the panel itself
        juce::Array<int> picks;
    } cases[] = {
        { "item with an id", 0, { 7 } },
        { "item with id -1 reports its position", 2, { 2 } },
        { "panel closes without a pick", -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Menu m;
        // Made visible directly, without running the opening animation.
        m.menu->setVisible (true);
        // The cast gives both arms of the conditional the same type, juce::Component&.
        m.releaseOn (c.entry < 0 ? static_cast<juce::Component&> (m.menu->getPanel()) : m.item (c.entry));

        // Right after the release nothing is reported and the menu still shows; only the closing
        // has been started.
        EXPECT_TRUE (m.picks.isEmpty());
        EXPECT_TRUE (m.menu->isVisible());
        EXPECT_TRUE (waitFor ([&m] { return ! m.menu->isVisible(); }));
        EXPECT_TRUE (waitPast (kAnimationMs)); // the pick, armed with the closing, is due by now
        EXPECT_FALSE (m.menu->isVisible());
        EXPECT_EQ (m.picks, c.picks);
    }
}

TEST (QorSlideMenu, EscapeClosesAndEveryKeyIsConsumed)
{
    const struct
    {
        juce::KeyPress key;
        bool closes;
    } cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress ('a'), false },
        { juce::KeyPress (juce::KeyPress::returnKey), false },
    };

    for (const auto& c : cases)
    {
        Menu m;
        m.menu->setVisible (true);
        // keyPressed returns true for each key, so none passes to components behind the menu; only
        // Escape without shift or ctrl starts the closing.
        EXPECT_TRUE (m.menu->keyPressed (c.key, m.menu.get())) << c.key.getTextDescription();
        if (c.closes)
        {
            EXPECT_TRUE (waitFor ([&m] { return ! m.menu->isVisible(); }));
        }
        EXPECT_TRUE (waitPast (kAnimationMs * 2)); // a closing, had one started, would have ended
        EXPECT_EQ (m.menu->isVisible(), ! c.closes) << c.key.getTextDescription();
        EXPECT_TRUE (m.picks.isEmpty());
    }
}

// Releasing on an item arms the closing and the pick; destroying the menu right after must drop
// both, so picks, which outlives the menu, stays empty.
TEST (QorSlideMenu, PendingStepsDoNothingOnceTheMenuIsGone)
{
    Menu m;
    m.menu->setVisible (true);
    m.releaseOn (m.item (0));
    m.menu.reset();
    EXPECT_TRUE (waitPast (kAnimationMs * 3));
    EXPECT_TRUE (m.picks.isEmpty());
}

// Calling showMenu during the closing keeps the menu open, yet the item picked before is still
// delivered.
TEST (QorSlideMenu, MenuOpenedAgainWhileClosingStaysOpen)
{
    Menu m;
    m.menu->showMenu();
    m.releaseOn (m.item (0));
    m.menu->showMenu();
    EXPECT_TRUE (waitPast (kAnimationMs * 3)); // the closing's step and the pick are due by now
    EXPECT_TRUE (m.menu->isVisible());
    EXPECT_EQ (m.picks, juce::Array<int> ({ 7 })); // the pick made before still counts
}

TEST (QorSlideMenu, MenuWithoutItemsOpensAndCloses)
{
    // A 0 x 0 menu with no items must still open, close and park its panel at the hidden bounds.
    QorSlideMenu menu (0, 0, {});
    menu.setAnimationTime (kAnimationMs);
    menu.showMenu();
    EXPECT_TRUE (menu.isVisible());
    menu.hideMenu();
    EXPECT_TRUE (waitFor ([&menu] { return ! menu.isVisible(); }));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (menu.getPanel().getBounds(), menu.getHiddenBounds());
}

TEST (QorSlideMenuOnScreen, SlidesInAndReportsAClickedItemAfterSlidingOut)
{
    NEEDS_DISPLAY();

    // A page on the desktop gives the menu a real peer, so clicks go through JUCE's hit testing
    // rather than direct handler calls.
    juce::Component page;
    page.setSize (400, 300);
    Menu m;
    page.addAndMakeVisible (*m.menu);
    page.addToDesktop (0);
    page.setVisible (true);
    EXPECT_TRUE (deliverPostedMessages());

    m.menu->showMenu();
    EXPECT_TRUE (m.menu->getCover().isVisible());
    // Waits for the desktop animator, which moves the panel, to settle before checking where the
    // panel stopped.
    EXPECT_TRUE (waitFor ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    EXPECT_EQ (m.menu->getPanel().getBounds(), m.menu->getShownBounds());

    const auto image = snapshot (page);
    writePng (image, "slide-menu-open");
    // x = 300 lies right of the 150-wide panel, so only the cover over the page shows there.
    EXPECT_TRUE (pixelIs (image, 300, 150, juce::Colour (0xff000000).withAlpha ((juce::uint8) 0x80), 3)); // the cover
    EXPECT_TRUE (pixelIs (image, 140, 290, kDark, 2)); // the panel

    // A real click on the separator reaches neither hover nor selection.
    auto* peer = page.getPeer();
    ASSERT_NE (peer, nullptr);
    // Each click advances the time by a second so two clicks are never read as a double click.
    auto t = juce::Time::currentTimeMillis();
    const auto clickAt = [&] (juce::Point<int> p) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(),
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, t);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), juce::ModifierKeys(),
                                0.0f, 0.0f, t + 50);
        t += 1000;
    };

    // The centre of entry 1, the captioned separator.
    clickAt (m.item (1).getBounds().getCentre());
    EXPECT_TRUE (waitPast (kAnimationMs * 2)); // a closing and a pick, had they started, would have ended
    EXPECT_TRUE (m.menu->isVisible());
    EXPECT_TRUE (m.picks.isEmpty());

    clickAt (m.item (0).getBounds().getCentre());
    // The pick is not reported at the click but only after the panel has slid out.
    EXPECT_TRUE (m.picks.isEmpty());
    EXPECT_TRUE (waitFor ([&m] { return ! m.menu->isVisible() && ! m.picks.isEmpty(); }));
    EXPECT_FALSE (m.menu->isVisible());
    EXPECT_EQ (m.picks, juce::Array<int> ({ 7 }));
    EXPECT_EQ (m.menu->getPanel().getBounds(), m.menu->getHiddenBounds());

    m.menu.reset();
    page.removeFromDesktop();
}
