// The layout reader's seven control types beyond the shipped layout (pads, keyboards,
// tables, slide selectors, text fields, bar meters and slide menus) on a layout of the
// tests' own: what each builds with its settings, what user actions report, what
// setParameterValue moves, and layouts with missing or unusable settings.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PluginUITestSupport.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// Seven parameters on one page, each with settings the tests below check one by one. Some settings
// come back changed or dropped: the lowercase "column" element, the menu item "-Files", and an
// ItemSpacing of 50, which reads back as 12.
const juce::String kFurtherControls =
    parameterWith (R"(ID="pad_main" Type="PadXY" PosX="10" PosY="10" Width="200" Height="200")",
                   R"(<PadXY BackgroundImage="KQ_bg.png" KnobImage="add_w64.png" MarginX="10" MarginY="10"
                             ParameterID_X="sld_padX" ParameterID_Y="sld_padY"/>)")
    + parameterWith (R"(ID="kbd_main" Type="Keyboard" Label="Keys" PosX="20" PosY="380" Width="600" Height="90")",
                     R"(<Keyboard StartNote="36" EndNote="96" Channel="3" Scroll="true" WhiteColor="0xFFF0E0C0"/>)")
    + parameterWith (R"(ID="tbl_main" Type="TableList" PosX="220" PosY="10" Width="300" Height="150")",
                     R"(<TableList HeaderHeight="22" RowHeight="20" AllowSelection="multi" MobileStyle="true"
                                 BackgroundColor="0xFF102030" ReadOnly="false">
                          <Column Title="Name" Width="120" Sortable="true" ToolTip="the name"/>
                          <column Title="Skipped" Width="50"/>
                          <Column Title="Value"/>
                        </TableList>)")
    + parameterWith (R"(ID="sel_main" Type="ImgSlideSelector" Label="Picture" PosX="530" PosY="10" Width="64" Height="256")",
                     R"(<ImgSlideSelector SlideImage="search_w256.png" Frames="4" ShowArrows="true" ArrowColor="0xFFFF00FF"/>)")
    + parameterWith (R"(ID="Name" Type="TextField" Label="Name:" PosX="220" PosY="170" Width="200" Height="30")",
                     R"(<TextField LabelWidth="80"/>)")
    + parameterWith (R"(ID="vu_main" Type="vuMeter" Label="Level" PosX="600" PosY="10" Width="20" Height="100")",
                     R"(<vuMeter Color="0xFF101010" Green="7" Yellow="2" Red="1" dbMin="-60" dbMax="0" HoldPeak="true" HoldTime="3"/>)")
    + parameterWith (R"(ID="menu_main" Type="SlideMenu" Label="Menu" PosX="300" PosY="200" Width="180" Height="400")",
                     R"(<SlideMenu Color="0xFF304050" ItemHeight="24" ItemSpacing="50" AnimationTime="40">
                          <Item ID="1" Text="Open" Shortcut="Ctrl+O"/>
                          <Item Text="-Files"/>
                          <Item ID="2" Text="Save"/>
                        </SlideMenu>)");

struct FurtherUI : BuiltUI
{
    // FurtherUI builds a BuiltUI whose layout holds one page, MAIN, with the given parameters. The
    // test of unusable settings passes its own list in place of kFurtherControls.
    explicit FurtherUI (const juce::String& parameters = kFurtherControls)
        : BuiltUI (layoutWith (panelWith ("MAIN", parameters)))
    {
    }

    template <typename T>
    T* get (const char* id)
    {
        // dynamic_cast yields nullptr both when no control has the id and when the control is of
        // another class, so a nullptr check alone cannot tell the two apart.
        return dynamic_cast<T*> (control ("MAIN", id));
    }

    bool putOnScreen()
    {
        // Without a display nothing is put on screen and the caller learns so, which lets
        // on-screen tests skip instead of failing.
        if (! hasDisplay())
            return false;

        ui.addToDesktop (0);
        ui.setVisible (true);
        // Posted messages are delivered so the window's showing settles before the caller sends
        // events through its peer. A failure here is recorded, but the function still returns
        // true.
        EXPECT_TRUE (deliverPostedMessages());
        return true;
    }

    ~FurtherUI()
    {
        // Only an interface that putOnScreen placed on the desktop is removed, so off-screen tests
        // never touch the desktop.
        if (ui.isOnDesktop())
            ui.removeFromDesktop();
    }

    juce::String reportText() const
    {
        juce::StringArray parts;
        // Each report becomes id=value with four decimals, in the order reported. An empty list
        // gives an empty string, and a pad press gives "sld_padX=0.0000, sld_padY=1.0000".
        for (const auto& r : reports)
            parts.add (r.id + "=" + juce::String (r.value, 4));
        return parts.joinIntoString (", ");
    }
};
} // namespace

TEST (PluginUIFurtherControls, EveryTypeIsBuiltWithItsSettings)
{
    FurtherUI u;
    // Each type's list holds exactly one control, so no parameter was dropped or built twice.
    EXPECT_EQ (u.ui.padXYs.size(), 1);
    EXPECT_EQ (u.ui.keyboards.size(), 1);
    EXPECT_EQ (u.ui.tableLists.size(), 1);
    EXPECT_EQ (u.ui.slideSelectors.size(), 1);
    EXPECT_EQ (u.ui.textFields.size(), 1);
    EXPECT_EQ (u.ui.vuMeters.size(), 1);
    EXPECT_EQ (u.ui.slideMenus.size(), 1);

    // Pad: its knob starts in the middle: span 200 - 30 - 32 = 138, so 69 + 10.
    auto* pad = u.get<QorPadXY> ("pad_main");
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->getBounds(), juce::Rectangle<int> (10, 10, 200, 200));
    EXPECT_EQ (pad->getKnobPosition(), juce::Point<int> (79, 79));

    // Keyboard: keys of 600 / 15 = 40 pixels, scroll buttons half that.
    auto* keyboard = u.get<MidiKeyboardWithOverlays> ("kbd_main");
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->getBounds(), juce::Rectangle<int> (20, 380, 600, 90));
    // The keyboard keeps an empty name although its Label is "Keys". The selector, meter and menu
    // below do take their Label as name.
    EXPECT_EQ (keyboard->getName(), "");
    EXPECT_EQ (keyboard->getKeyWidth(), 40.0f);
    EXPECT_EQ (keyboard->getScrollButtonWidth(), 20);
    EXPECT_EQ (keyboard->getRangeStart(), 36);
    EXPECT_EQ (keyboard->getRangeEnd(), 96);
    // The first visible key is 60, not StartNote 36, so the keyboard shows keys from 60 up
    // although its range starts lower.
    EXPECT_EQ (keyboard->getLowestVisibleKey(), 60);
    EXPECT_EQ (keyboard->getBlackNoteLengthProportion(), 0.61f);
    EXPECT_EQ (keyboard->getMidiChannel(), 3);
    const juce::Colour white (0xfff0e0c0);
    EXPECT_EQ (keyboard->findColour (juce::MidiKeyboardComponent::whiteNoteColourId), white);
    // The hover overlay is fully transparent, so hovering leaves the keys as drawn.
    EXPECT_EQ (keyboard->findColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId), juce::Colour (0x00ffffff));
    // The key-down overlay is WhiteColor darkened by 0.4, and the scroll buttons' background is
    // that same colour at 0.75 alpha, so all three follow the one setting.
    EXPECT_EQ (keyboard->findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId), white.darker (0.4f));
    EXPECT_EQ (keyboard->findColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId),
               white.darker (0.4f).withAlpha (0.75f));

    // Table: the lowercase "column" is no column.
    auto* table = u.get<QorTableList> ("tbl_main");
    ASSERT_NE (table, nullptr);
    auto& box = table->getTableListBox();
    EXPECT_EQ (table->getBounds(), juce::Rectangle<int> (220, 10, 300, 150));
    EXPECT_EQ (box.getHeaderHeight(), 22);
    EXPECT_EQ (box.getRowHeight(), 20);
    EXPECT_TRUE (table->isSelectionAllowed());
    table->setNumRows (3); // "multi" selects several rows
    box.selectRow (0);
    // A command-click on row 2 adds it to the selected row 0 instead of replacing it, which only
    // multiple selection allows, giving 2 selected rows.
    box.selectRowsBasedOnModifierKeys (2, juce::ModifierKeys (juce::ModifierKeys::commandModifier), false);
    EXPECT_EQ (box.getNumSelectedRows(), 2);
    EXPECT_TRUE (table->isMobileStyle());
    EXPECT_FALSE (table->isReadOnly());
    EXPECT_EQ (box.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff102030));
    // Counting only visible columns gives 2, Name and Value, because the lowercase element is
    // skipped.
    ASSERT_EQ (box.getHeader().getNumColumns (true), 2);
    EXPECT_EQ (box.getHeader().getColumnName (1), "Name");
    EXPECT_EQ (box.getHeader().getColumnWidth (1), 120);
    // Value has column id 2, not 3, so the skipped element took no id.
    EXPECT_EQ (box.getHeader().getColumnName (2), "Value");
    EXPECT_EQ (box.getHeader().getColumnWidth (2), 1); // no Width: the narrowest column JUCE takes
    // Tooltips are indexed from 0 while header column ids start at 1, so entry 0 belongs to column
    // 1.
    EXPECT_EQ (table->getColumnToolTips()[0].toolTip, "the name");

    // Slide selector: four frames of 64 x 256, arrows in their colour.
    auto* selector = u.get<QorImageSlideSelector> ("sel_main");
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getName(), "Picture");
    EXPECT_EQ (selector->getBounds(), juce::Rectangle<int> (530, 10, 64, 256));
    EXPECT_EQ (selector->getFrameCount(), 4);
    // x 61 lies 3 pixels inside the right edge of the 64-pixel-wide selector, at half its
    // 256-pixel height, where the arrow colour is expected. The tolerance of 8 allows for smoothed
    // edges.
    EXPECT_TRUE (coloursNear (snapshot (*selector).getPixelAt (61, 128), juce::Colour (0xffff00ff), 8));

    // Text field: placed at PosX, PosY with the size it gives itself.
    auto* field = u.get<TextFieldWithLabel> ("Name");
    ASSERT_NE (field, nullptr);
    // The width of 280 is the Width of 200 plus the LabelWidth of 80, while the height stays 30.
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (220, 170, 280, 30));
    // Caption and editor are named after the ID "Name", with the prefixes lbl_ and txe_.
    EXPECT_EQ (field->getCaption().getName(), "lbl_Name");
    EXPECT_EQ (field->getCaption().getText(), "Name:");
    EXPECT_EQ (field->getEditor().getName(), "txe_Name");
    EXPECT_EQ (field->getEditor().getText(), "");

    // Meter.
    auto* meter = u.get<QorVuMeter2> ("vu_main");
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter->getName(), "Level");
    EXPECT_EQ (meter->getBounds(), juce::Rectangle<int> (600, 10, 20, 100));
    // Ten segment colours, the sum of Green 7, Yellow 2 and Red 1.
    EXPECT_EQ (meter->getSegmentColours().size(), 10);
    // HoldTime 3 in the layout is expected to read back as 75.
    EXPECT_EQ (meter->getHoldTime(), 75);
    // With no level set, the meter's middle pixel shows its background Color.
    EXPECT_TRUE (pixelIs (snapshot (*meter), 10, 50, juce::Colour (0xff101010)));

    // Slide menu: over the whole interface whatever its PosX and PosY, built hidden.
    auto* menu = u.get<QorSlideMenu> ("menu_main");
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getName(), "Menu");
    // The menu spans the whole interface whatever its PosX of 300 and PosY of 200. Only Width 180
    // and Height 400 reach the shown bounds, which sit at the origin.
    EXPECT_EQ (menu->getBounds(), u.ui.getLocalBounds());
    EXPECT_FALSE (menu->isVisible());
    EXPECT_EQ (menu->getShownBounds(), juce::Rectangle<int> (0, 0, 180, 400));
    EXPECT_EQ (menu->getPanel().title, "Menu");
    EXPECT_EQ (menu->getPanel().backgroundColour, juce::Colour (0xff304050));
    EXPECT_EQ (menu->getItemHeight(), 24);
    // The ItemSpacing of 50 in the layout reads back as 12.
    EXPECT_EQ (menu->getItemSpacing(), 12);
    EXPECT_EQ (menu->getAnimationTime(), 40);
    ASSERT_EQ (menu->getNumItems(), 3);
    // Items with an ID keep it as their component id.
    EXPECT_EQ (menu->getItem (0)->getComponentID(), "1");
    // The item "-Files" shows as "Files", with its leading dash dropped.
    EXPECT_EQ (menu->getItem (1)->getText(), "Files");
    EXPECT_EQ (menu->getItem (2)->getComponentID(), "2");

    // The whole interface is saved as a picture named further-controls; the picture is not checked
    // here.
    writePng (snapshot (u.ui), "further-controls");
}

TEST (PluginUIFurtherControls, UserActionsReportAsTheListsSay)
{
    FurtherUI u;

    // A pad press reports x, then y, under the ids of its two parameters.
    auto* pad = u.get<QorPadXY> ("pad_main");
    ASSERT_NE (pad, nullptr);
    // The press is at the pad's left margin (x 10) and its bottom edge (y 200 of 200). It reports
    // x as 0 and y as 1, both from one press, x first.
    pad->mouseDown (mouseEventAt (*pad, { 10.0f, 200.0f }, { 10.0f, 200.0f }, false));
    EXPECT_EQ (u.reportText(), "sld_padX=0.0000, sld_padY=1.0000");

    // A slide selector reports index / (frames - 1) once the user has moved it.
    u.reports.clear();
    auto* selector = u.get<QorImageSlideSelector> ("sel_main");
    ASSERT_NE (selector, nullptr);
    const juce::Point<float> from (30.0f, 100.0f);
    selector->mouseDown (mouseEventAt (*selector, from, from, false));
    // The press and drag mark the movement as the user's. A view change made through
    // setParameterValue reports nothing, as the next test shows.
    selector->mouseDrag (mouseEventAt (*selector, { 0.0f, 100.0f }, from, true));
    // 130 pixels is just over two 64-pixel frames, so the index is 2 and the report is 2 / (4 - 1)
    // = 0.6667.
    selector->setViewPosition (130, 0);
    EXPECT_EQ (u.reportText(), "sel_main=0.6667");

    // Tables, text fields, menus and meters report nothing.
    u.reports.clear();
    auto* field = u.get<TextFieldWithLabel> ("Name");
    ASSERT_NE (field, nullptr);
    // Typing and Return in the text field, a row selection and a menu choice each run below, yet
    // none of them may add a report.
    field->getEditor().insertTextAtCaret ("abc");
    field->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    auto* table = u.get<QorTableList> ("tbl_main");
    ASSERT_NE (table, nullptr);
    table->setNumRows (2);
    table->getTableListBox().selectRow (1);
    auto* menu = u.get<QorSlideMenu> ("menu_main");
    ASSERT_NE (menu, nullptr);
    menu->setVisible (true);
    menu->mouseUp (mouseEventAt (*menu->getItem (0), { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_TRUE (waitFor ([menu] { return ! menu->isVisible(); })); // the menu has closed
    // Posted messages are delivered before the check, so a report sent asynchronously would still
    // be caught.
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (u.reportText(), "");
}

TEST (PluginUIFurtherControls, SetParameterValueMovesSelectorsAndDrivesMeters)
{
    FurtherUI u;
    auto* selector = u.get<QorImageSlideSelector> ("sel_main");
    auto* meter = u.get<QorVuMeter2> ("vu_main");
    ASSERT_NE (selector, nullptr);
    ASSERT_NE (meter, nullptr);

    // Each case is a value set on both controls, the frame index expected of the four-frame
    // selector, and the meter level expected.
    const struct
    {
        double value;
        int index;
        float level; // -60..0 dB
    } cases[] = { { 0.1, 0, 0.6667f }, { 0.5, 1, 0.8997f }, { 0.0, 0, 0.0f }, { 2.0, 3, 1.0f }, { 1.0, 3, 1.0f } };

    // Index: 0.1 × 3 = 0.3 gives 0, 0.5 × 3 = 1.5 gives 1, and 2.0 is held at frame 3. Level: the
    // expected numbers match 20·log10(value) placed on -60..0 dB. So 0.1 is -20 dB and (-20 + 60)
    // / 60 = 0.6667, 0.5 is about -6.02 dB giving 0.8997, 0 gives 0, and 2.0 is held at 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        u.ui.setParameterValue ("sel_main", c.value);
        u.ui.setParameterValue ("vu_main", c.value);
        EXPECT_EQ (selector->getIndex(), c.index);
        EXPECT_NEAR (meter->getLevel(), c.level, 0.0005f);
    }

    // The selector glides to its frame without a report.
    EXPECT_TRUE (waitFor ([&] { return selector->getViewPositionX() == 3 * 64 && ! selector->isSnapping(); }));
    // The last case, 1.0, leaves frame 3, which is 192 pixels in once the glide ends.
    EXPECT_EQ (selector->getViewPositionX(), 3 * 64);
    // Moves made through setParameterValue never report.
    EXPECT_TRUE (u.reports.empty());

    // Other controls with those ids are not set; an unknown id sets nothing.
    u.ui.setParameterValue ("pad_main", 1.0);
    u.ui.setParameterValue ("nothing", 1.0);
    // The pad ignores setParameterValue under its own id, and the unknown id changes nothing.
    EXPECT_EQ (u.get<QorPadXY> ("pad_main")->getKnobPosition(), juce::Point<int> (79, 79));
}

TEST (PluginUIFurtherControlsOnScreen, PlayedKeySendsTheNoteMessage)
{
    FurtherUI u;
    if (! u.putOnScreen())
        GTEST_SKIP() << "needs a display";

    std::vector<juce::MidiMessage> notes;
    // Every MIDI message the interface sends is collected in order.
    u.ui.onMidiMessage = [&notes] (const juce::MidiMessage& m) { notes.push_back (m); };

    auto* keyboard = u.get<MidiKeyboardWithOverlays> ("kbd_main");
    ASSERT_NE (keyboard, nullptr);
    const auto key = keyboard->getRectangleForKey (62); // D above middle C, a white key
    // The point is 10 pixels above the key's bottom, at y 80 of 90. Black keys are 0.61 of the
    // height, about 55 pixels, so the point lies on the white key alone. It is converted to
    // interface coordinates because the peer takes those.
    const auto at = u.ui.getLocalPoint (keyboard, juce::Point<float> (key.getCentreX(), key.getBottom() - 10.0f));

    auto* peer = u.ui.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto t = juce::Time::currentTimeMillis();
    // Down and up go through the peer 50 ms apart, so the mouse path runs as for a real click
    // rather than by calling the keyboard directly.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, t);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.0f, 0.0f,
                            t + 50);

    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].getRawDataSize(), 3);
    EXPECT_EQ (notes[0].getRawData()[0], 0x92); // note on, channel 3
    EXPECT_EQ (notes[0].getRawData()[1], 62);
    EXPECT_GT (notes[0].getRawData()[2], 0);
    // Note off on the same channel: 0x80 with channel 3 stored as 2.
    EXPECT_EQ (notes[1].getRawData()[0], 0x82);
    EXPECT_EQ (notes[1].getRawData()[1], 62);
    // Played notes go out as MIDI only, never as parameter reports.
    EXPECT_TRUE (u.reports.empty());
}

TEST (PluginUIFurtherControls, MissingFilesAndUnusableSettings)
{
    const juce::String parameters =
        // No knob picture: no pad. No background picture: a pad without one.
        parameterWith (R"(ID="pad_noKnob" Type="PadXY" Width="100" Height="100")",
                       R"(<PadXY BackgroundImage="KQ_bg.png" KnobImage="missing.png"/>)")
        + parameterWith (R"(ID="pad_noBackground" Type="PadXY" Width="100" Height="100")",
                         R"(<PadXY BackgroundImage="missing.png" KnobImage="add_w64.png"/>)")
        // No strip: no selector. One frame: a selector that reports 0.
        + parameterWith (R"(ID="sel_noStrip" Type="ImgSlideSelector" Width="64" Height="64")",
                         R"(<ImgSlideSelector SlideImage="missing.png" Frames="4"/>)")
        + parameterWith (R"(ID="sel_oneFrame" Type="ImgSlideSelector" Width="64" Height="64")",
                         R"(<ImgSlideSelector SlideImage="add_w64.png" Frames="1" Mouse="false"/>)")
        // No visible notes, channel, range or width; a reversed range.
        + parameterWith (R"(ID="kbd_bare" Type="Keyboard" Width="600" Height="80")",
                         R"(<Keyboard VisibleNotes="0"/>)")
        + parameterWith (R"(ID="kbd_reversed" Type="Keyboard" Height="80")",
                         R"(<Keyboard StartNote="90" EndNote="40" Channel="20" VisibleNotes="-3"/>)")
        // A meter without its dB range, a table and a menu without columns or items.
        + parameterWith (R"(ID="vu_noRange" Type="vuMeter" Width="20" Height="100")",
                         R"(<vuMeter Green="10"/>)")
        + parameterWith (R"(ID="tbl_empty" Type="TableList" Width="100" Height="100")", "<TableList/>")
        + parameterWith (R"(ID="menu_empty" Type="SlideMenu" Width="100" Height="100")", "<SlideMenu/>");

    FurtherUI u (parameters);

    // Of the two pads, only the one with a usable knob picture is built; the one without a
    // background picture still exists.
    EXPECT_EQ (u.ui.padXYs.size(), 1);
    EXPECT_EQ (u.get<QorPadXY> ("pad_noKnob"), nullptr);
    ASSERT_NE (u.get<QorPadXY> ("pad_noBackground"), nullptr);

    EXPECT_EQ (u.ui.slideSelectors.size(), 1);
    EXPECT_EQ (u.get<QorImageSlideSelector> ("sel_noStrip"), nullptr);
    auto* oneFrame = u.get<QorImageSlideSelector> ("sel_oneFrame");
    ASSERT_NE (oneFrame, nullptr);
    bool clicks = true, childClicks = true;
    // Mouse="false" turns off clicks for the selector and for its children.
    oneFrame->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    u.ui.setParameterValue ("sel_oneFrame", 1.0);
    // With one frame, even the value 1.0 sets index 0.
    EXPECT_EQ (oneFrame->getIndex(), 0);
    // The expected 0 stands where index / (frames - 1) would be 0 / 0.
    EXPECT_EQ (PluginUI::slideSelectorValue (0, 1), 0.0);

    auto* bare = u.get<MidiKeyboardWithOverlays> ("kbd_bare");
    ASSERT_NE (bare, nullptr);
    EXPECT_EQ (bare->getKeyWidth(), 40.0f); // 0 visible notes count as 15
    // No Channel setting gives channel 1.
    EXPECT_EQ (bare->getMidiChannel(), 1);
    // No StartNote or EndNote gives a range of 0 to 0.
    EXPECT_EQ (bare->getRangeStart(), 0);
    EXPECT_EQ (bare->getRangeEnd(), 0);
    auto* reversed = u.get<MidiKeyboardWithOverlays> ("kbd_reversed");
    ASSERT_NE (reversed, nullptr);
    EXPECT_EQ (reversed->getRangeStart(), 90);
    // EndNote 40 lies below StartNote 90, so the range ends at 90 as well.
    EXPECT_EQ (reversed->getRangeEnd(), 90);
    // Channel 20 is held at 16, the highest MIDI channel.
    EXPECT_EQ (reversed->getMidiChannel(), 16);
    // Painting the whole interface runs each odd keyboard's drawing; the picture itself is not
    // checked.
    snapshot (u.ui);

    // dbMin = dbMax = 0: the meter shows the value linearly.
    u.ui.setParameterValue ("vu_noRange", 0.3);
    EXPECT_NEAR (u.get<QorVuMeter2> ("vu_noRange")->getLevel(), 0.3f, 1e-6f);

    ASSERT_NE (u.get<QorTableList> ("tbl_empty"), nullptr);
    // With no AllowSelection, the table allows no selection.
    EXPECT_FALSE (u.get<QorTableList> ("tbl_empty")->isSelectionAllowed());
    auto* menu = u.get<QorSlideMenu> ("menu_empty");
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getNumItems(), 0);
    // An empty SlideMenu element gives an item height of 30 and an animation time of 250.
    EXPECT_EQ (menu->getItemHeight(), 30);
    EXPECT_EQ (menu->getAnimationTime(), 250);
}

TEST (PluginUIFurtherControls, TearingDownWhileMenusCloseAndSelectorsGlide)
{
    // Held in a unique_ptr so the interface can be destroyed while the menu closes and the
    // selector glides.
    auto u = std::make_unique<FurtherUI>();
    std::vector<juce::MidiMessage> notes;
    u->ui.onMidiMessage = [&notes] (const juce::MidiMessage& m) { notes.push_back (m); };

    auto* menu = u->get<QorSlideMenu> ("menu_main");
    auto* selector = u->get<QorImageSlideSelector> ("sel_main");
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (selector, nullptr);
    menu->showMenu();
    // Any item callback arriving after teardown fails the test.
    menu->onItemSelected = [] (int) { FAIL() << "reported after the interface was gone"; };
    // Choosing the first item starts the menu closing, a step still under way when the interface
    // is reset.
    menu->mouseUp (mouseEventAt (*menu->getItem (0), { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    u->ui.setParameterValue ("sel_main", 1.0);
    // This note on channel 3, given to the keyboard state, is the one message counted below.
    u->ui.keyboardState.noteOn (3, 60, 1.0f);

    u.reset();
    EXPECT_TRUE (waitPast (QorImageSlideSelector::kSettleMs * 2)); // past the menu's and the selector's steps
    // Only that note arrived; nothing was sent after the interface was gone.
    EXPECT_EQ (notes.size(), 1u);
}
