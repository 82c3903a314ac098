#include <gtest/gtest.h>

#include <memory>

#include "widgets/QorCustomComboBox.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
constexpr int kAnimationMs = 60;
const juce::Colour kListBackground (0xff202020);
const juce::Colour kText (0xffe0e0e0);
const juce::Colour kOutline (0xff808080);
const juce::Colour kFace (0xff303060);

void setColours (QorCustomComboBox& combo)
{
    combo.setColour (juce::ComboBox::backgroundColourId, kListBackground);
    combo.setColour (juce::ComboBox::textColourId, kText);
    combo.setColour (juce::ComboBox::outlineColourId, kOutline);
    combo.setColour (juce::Label::backgroundColourId, kFace);
}

// A 400 x 300 page on the screen with one combo box and one other control on it.
struct ComboPage
{
    ComboPage (juce::Rectangle<int> comboBounds, int numItems, bool menuMode = false)
    {
        page.setSize (400, 300);
        page.addAndMakeVisible (other);
        other.setBounds (300, 250, 90, 40);

        combo = std::make_unique<QorCustomComboBox> (kAnimationMs, true, menuMode);
        setColours (*combo);
        page.addAndMakeVisible (*combo);
        combo->setBounds (comboBounds);

        for (int i = 1; i <= numItems; ++i)
            combo->addItem ("Item " + juce::String (i), i, juce::Colour());

        combo->onChange = [this] { picks.add (combo->getSelectedId()); };

        page.addToDesktop (0);
        page.setVisible (true);

        // Other test processes open windows on the same display and take its focus, which
        // closes an open list; focus changes are fed to the combo by hand where they matter.
        juce::Desktop::getInstance().removeFocusChangeListener (combo.get());
        EXPECT_TRUE (deliverPostedMessages());
    }

    ~ComboPage()
    {
        combo.reset();
        page.removeFromDesktop();
    }

    // A real press and release at a point of the page, through the window's peer.
    void clickAt (juce::Point<int> p, juce::Point<int> releaseAt)
    {
        auto* peer = page.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto t = juce::Time::currentTimeMillis() + (clickCount++) * 1000; // never a double click
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(),
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, t);
        if (releaseAt != p)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, releaseAt.toFloat(),
                                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, t + 50);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, releaseAt.toFloat(),
                                juce::ModifierKeys(), 0.0f, 0.0f, t + 100);
    }

    void clickAt (juce::Point<int> p) { clickAt (p, p); }

    void openAndSettle()
    {
        clickAt (combo->getBounds().getCentre());
        EXPECT_TRUE (waitFor ([this] { return combo->isListOpen(); }));
        settle();
    }

    // Lets a running animation and its completion step (armed with the animation, due
    // at its end) finish, also on a busy machine.
    void settle()
    {
        EXPECT_TRUE (waitFor ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
        EXPECT_TRUE (waitPast (kAnimationMs + 60));
    }

    bool listAttached() const { return combo->getViewport().getParentComponent() == &page; }

    juce::Component page;
    juce::Component other;
    std::unique_ptr<QorCustomComboBox> combo;
    juce::Array<int> picks;
    int clickCount = 0;
};

#define NEEDS_DISPLAY()                                                                                                \
    if (! hasDisplay())                                                                                                \
    GTEST_SKIP() << "needs a display"
} // namespace

TEST (QorCustomComboBoxOnScreen, ListOpensWhereThereIsRoom)
{
    NEEDS_DISPLAY();

    const struct
    {
        const char* what;
        juce::Rectangle<int> combo;
        int items;
        int itemHeight, itemWidth;
        bool forceBelow;
        juce::Rectangle<int> list;
        bool above;
    } cases[] = {
        // More room below than the combo's y: below, even when cut at the page's bottom edge.
        { "long list from near the top", { 10, 20, 150, 30 }, 20, 0, 0, false, { 10, 50, 150, 250 }, false },
        { "short list in the middle", { 10, 100, 150, 30 }, 3, 0, 0, false, { 10, 130, 150, 90 }, false },
        // Room above at least as large and the list does not fit below: above.
        { "short list near the bottom", { 10, 200, 150, 30 }, 5, 0, 0, false, { 10, 50, 150, 150 }, true },
        { "long list near the bottom", { 10, 200, 150, 30 }, 20, 0, 0, false, { 10, 0, 150, 200 }, true },
        { "forced below", { 10, 200, 150, 30 }, 20, 0, 0, true, { 10, 230, 150, 70 }, false },
        // Item height and width of their own.
        { "own item size", { 10, 20, 150, 30 }, 4, 20, 220, false, { 10, 40, 220, 80 }, false },
        { "no items", { 10, 20, 150, 30 }, 0, 0, 0, false, { 10, 50, 150, 0 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ComboPage p (c.combo, c.items);
        p.combo->setItemHeight (c.itemHeight);
        p.combo->setItemWidth (c.itemWidth);
        p.combo->setForceOpenBelow (c.forceBelow);

        p.openAndSettle();

        EXPECT_TRUE (p.combo->isListOpen());
        EXPECT_TRUE (p.listAttached());
        EXPECT_EQ (p.combo->getViewport().getBounds(), c.list);
        EXPECT_EQ (p.combo->wasOpenedAbove(), c.above);
        EXPECT_EQ (p.page.getChildren().getLast(), &p.combo->getViewport()); // top-most

        // A click elsewhere on the page closes it and gives the page back.
        p.clickAt ({ 350, 270 });
        EXPECT_TRUE (p.combo->isListOpen()); // still closing
        p.settle();
        EXPECT_FALSE (p.combo->isListOpen());
        EXPECT_FALSE (p.listAttached());
        EXPECT_TRUE (p.picks.isEmpty());
    }
}

TEST (QorCustomComboBoxOnScreen, ClosingCollapsesToTheComboEdge)
{
    NEEDS_DISPLAY();

    ComboPage below ({ 10, 20, 150, 30 }, 4);
    below.combo->setItemHeight (20);
    below.openAndSettle();
    EXPECT_EQ (below.combo->getViewport().getY(), 40); // opened at y + item height
    below.combo->hideList();
    // Collapsing towards y + combo height, not y + item height.
    EXPECT_EQ (juce::Desktop::getInstance().getAnimator().getComponentDestination (&below.combo->getViewport()),
               juce::Rectangle<int> (10, 50, 150, 0));
    below.settle();
    EXPECT_FALSE (below.combo->isListOpen());

    ComboPage above ({ 10, 200, 150, 30 }, 5);
    above.openAndSettle();
    ASSERT_TRUE (above.combo->wasOpenedAbove());
    above.combo->hideList();
    EXPECT_EQ (juce::Desktop::getInstance().getAnimator().getComponentDestination (&above.combo->getViewport()),
               juce::Rectangle<int> (10, 200, 150, 0));
    above.settle();
}

TEST (QorCustomComboBoxOnScreen, PickingAnItemSelectsItAndReportsOnce)
{
    NEEDS_DISPLAY();

    ComboPage p ({ 10, 20, 150, 30 }, 5);
    p.combo->setSelectedId (2);
    EXPECT_TRUE (p.picks.isEmpty()); // the setter never reports

    p.openAndSettle();
    const auto* item4 = p.combo->getItem (3);
    p.clickAt (p.page.getLocalPoint (item4, item4->getLocalBounds().getCentre()));

    EXPECT_EQ (p.picks, juce::Array<int> (4));
    EXPECT_EQ (p.combo->getSelectedId(), 4);
    EXPECT_EQ (p.combo->getSelectedItemIndex(), 3);
    EXPECT_EQ (p.combo->getText(), "Item 4");
    p.settle();
    EXPECT_FALSE (p.combo->isListOpen());
    EXPECT_FALSE (p.listAttached());

    // Picking the selected item again reports again.
    p.openAndSettle();
    const auto* again = p.combo->getItem (3);
    p.clickAt (p.page.getLocalPoint (again, again->getLocalBounds().getCentre()));
    EXPECT_EQ (p.picks, juce::Array<int> (4, 4));
    p.settle();
}

TEST (QorCustomComboBoxOnScreen, SeparatorsAndDragsPickNothing)
{
    NEEDS_DISPLAY();

    ComboPage p ({ 10, 20, 150, 30 }, 0);
    for (int i = 1; i <= 12; ++i)
        p.combo->addItem (i == 3 ? juce::String ("-") : "Item " + juce::String (i), i == 3 ? 0 : i, juce::Colour());

    p.openAndSettle();

    // A click on the separator neither picks nor closes.
    const auto* separator = p.combo->getItem (2);
    ASSERT_TRUE (separator->isSeparator);
    p.clickAt (p.page.getLocalPoint (separator, separator->getLocalBounds().getCentre()));
    p.settle();
    EXPECT_TRUE (p.picks.isEmpty());
    EXPECT_TRUE (p.combo->isListOpen());

    // A press and drag on an item scrolls the list and picks nothing.
    const auto* item = p.combo->getItem (6);
    const auto start = p.page.getLocalPoint (item, item->getLocalBounds().getCentre());
    p.clickAt (start, start - juce::Point<int> (0, 60));
    p.settle();
    EXPECT_TRUE (p.picks.isEmpty());
    EXPECT_TRUE (p.combo->isListOpen());
    const int draggedTo = p.combo->getViewport().getViewPositionY();
    EXPECT_GT (draggedTo, 0);

    // The wheel scrolls it too.
    auto& viewport = p.combo->getViewport();
    const juce::MouseWheelDetails wheel { 0.0f, -0.5f, false, false, false };
    viewport.mouseWheelMove (mouseEventAt (viewport, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false, {}), wheel);
    EXPECT_GT (viewport.getViewPositionY(), draggedTo);
    EXPECT_TRUE (p.picks.isEmpty());
}

TEST (QorCustomComboBoxOnScreen, OpeningScrollsTheSelectedItemToTheTop)
{
    NEEDS_DISPLAY();

    const struct
    {
        int selected;
        int viewY;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 5, 120 }, { 18, 350 } }; // 20 items of 30 in a 250 list: at most 350

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        ComboPage p ({ 10, 20, 150, 30 }, 20);
        p.combo->setSelectedId (c.selected);
        p.openAndSettle();
        EXPECT_EQ (p.combo->getViewport().getViewPositionY(), c.viewY);
    }
}

TEST (QorCustomComboBoxOnScreen, ListDrawsBackgroundDotAndScrollArrows)
{
    NEEDS_DISPLAY();

    ComboPage p ({ 10, 20, 150, 30 }, 20);
    p.combo->setSelectedId (1);
    p.openAndSettle();

    auto& viewport = p.combo->getViewport();
    auto image = snapshot (viewport);
    writePng (image, "combo-list-top");

    // Background, outline, the dot beside item 1 (top edge h - h / 2 - 5 = 10) and the down arrow.
    EXPECT_TRUE (pixelIs (image, 15, 5, kListBackground));
    EXPECT_TRUE (pixelIs (image, 0, 100, kOutline));
    EXPECT_TRUE (pixelIs (image, 11, 15, kText, 3));
    EXPECT_TRUE (pixelIs (image, 11, 45, kListBackground, 3)); // no dot beside item 2
    const auto arrowColour = kListBackground.overlaidWith (kText.withAlpha ((juce::uint8) 0x80));
    EXPECT_TRUE (pixelIs (image, 140, 250 - 15, arrowColour, 6));
    EXPECT_TRUE (pixelIs (image, 140, 15, kListBackground, 3)); // no up arrow at the top

    viewport.setViewPosition (0, 350);
    image = snapshot (viewport);
    writePng (image, "combo-list-bottom");
    EXPECT_TRUE (pixelIs (image, 140, 15, arrowColour, 6));
    EXPECT_TRUE (pixelIs (image, 140, 235, kListBackground, 3)); // no down arrow at the end

    // Items take the combo's text colour by default, an explicit one otherwise.
    p.combo->addItem ("Favourite", 21, juce::Colour (0xfffdfb30));
    EXPECT_EQ (p.combo->getItem (0)->findColour (juce::Label::textColourId), kText);
    EXPECT_EQ (p.combo->getItem (20)->findColour (juce::Label::textColourId), juce::Colour (0xfffdfb30));
}

TEST (QorCustomComboBoxOnScreen, MenuModeDrawsNoFaceAndNoDot)
{
    NEEDS_DISPLAY();

    ComboPage p ({ 10, 20, 150, 30 }, 4, true);
    p.combo->setSelectedId (2);

    const auto face = snapshot (*p.combo);
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 150; x += 3)
            ASSERT_EQ (face.getPixelAt (x, y).getAlpha(), 0);

    p.openAndSettle();
    const auto list = snapshot (p.combo->getViewport());
    EXPECT_TRUE (pixelIs (list, 11, 45, kListBackground, 3));

    const auto* item = p.combo->getItem (0);
    p.clickAt (p.page.getLocalPoint (item, item->getLocalBounds().getCentre()));
    EXPECT_EQ (p.picks, juce::Array<int> (1));
    p.settle();
}

TEST (QorCustomComboBoxOnScreen, EscapeAndFocusElsewhereClose)
{
    NEEDS_DISPLAY();

    ComboPage p ({ 10, 20, 150, 30 }, 4);

    EXPECT_TRUE (p.combo->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), nullptr)); // closed: nothing
    p.openAndSettle();
    const juce::KeyPress shiftEscape (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);
    EXPECT_TRUE (p.combo->keyPressed (shiftEscape, nullptr));
    p.settle();
    EXPECT_TRUE (p.combo->isListOpen());
    EXPECT_TRUE (p.combo->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), nullptr));
    p.settle();
    EXPECT_FALSE (p.combo->isListOpen());

    p.openAndSettle();
    p.combo->globalFocusChanged (p.combo->getItem (1)); // focus inside the list: stays open
    p.settle();
    EXPECT_TRUE (p.combo->isListOpen());
    p.combo->globalFocusChanged (&p.other);
    p.settle();
    EXPECT_FALSE (p.combo->isListOpen());
}

TEST (QorCustomComboBoxOnScreen, DeletedWhileOpenOrAnimatingLeavesThePageClean)
{
    NEEDS_DISPLAY();

    for (bool waitUntilOpen : { true, false })
    {
        SCOPED_TRACE (waitUntilOpen ? "open" : "opening");
        ComboPage p ({ 10, 20, 150, 30 }, 6);
        const int childrenBefore = p.page.getNumChildComponents();

        p.clickAt (p.combo->getBounds().getCentre());
        if (waitUntilOpen)
            p.settle();

        p.combo.reset();
        EXPECT_EQ (p.page.getNumChildComponents(), childrenBefore - 1); // no list left behind

        // Pending completion steps and later clicks on the page find no combo and do nothing.
        p.settle();
        p.clickAt ({ 100, 150 });
        p.clickAt ({ 350, 270 });
        p.settle();
        EXPECT_EQ (p.page.getNumChildComponents(), childrenBefore - 1);
    }
}

TEST (QorCustomComboBox, FaceShowsTextArrowOutlineAndFill)
{
    QorCustomComboBox combo (150, true, false);
    setColours (combo);
    combo.setBounds (0, 0, 160, 30);
    combo.addItem ("Default Program", 1, juce::Colour());
    combo.addItem ("Second", 2, juce::Colour());

    combo.setSelectedId (1);
    EXPECT_EQ (combo.getText(), "Default Program");
    combo.setSelectedId (7); // no such item: the text stays, nothing is selected
    EXPECT_EQ (combo.getText(), "Default Program");
    EXPECT_EQ (combo.getSelectedItemIndex(), -1);
    EXPECT_EQ (combo.getSelectedId(), 7);
    combo.setSelectedId (2);

    const auto image = snapshot (combo);
    writePng (image, "combo-face");
    EXPECT_TRUE (pixelIs (image, 0, 15, kOutline));
    EXPECT_TRUE (pixelIs (image, 159, 15, kOutline));
    EXPECT_TRUE (pixelIs (image, 120, 4, kFace));
    // The arrow's tip at (w - 20, h / 2 + 3), its arms up to (w - 27, h / 2 - 2) and (w - 13, ...).
    EXPECT_TRUE (pixelIs (image, 140, 17, kText, 40));
    EXPECT_TRUE (pixelIs (image, 140, 10, kFace, 3));

    // The text is drawn 22 pixels high (h - 8) from x = 2: some text pixel near the left.
    bool textNearLeft = false;
    for (int y = 5; y < 25; ++y)
        for (int x = 2; x < 12; ++x)
            textNearLeft = textNearLeft || image.getPixelAt (x, y).getBrightness() > 0.6f;
    EXPECT_TRUE (textNearLeft);
}

TEST (QorCustomComboBox, WithoutAParentOrScreenNothingOpensOrCloses)
{
    QorCustomComboBox combo (0, true, false);
    combo.setBounds (0, 0, 100, 30);
    combo.addItem ("A", 1, juce::Colour());
    combo.showList(); // no parent: nowhere to open
    EXPECT_TRUE (waitPast (30)); // past the opening's step (an animation time of 0)
    EXPECT_FALSE (combo.isListOpen());
    EXPECT_EQ (combo.getViewport().getParentComponent(), nullptr);
    combo.hideList(); // not showing: nothing
}
