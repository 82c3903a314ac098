/*
 * Checks QorTableList, which shows a juce::TableListBox whose first column is painted while later
 * columns hold editable cell components. A Table fixture builds a three-row, three-column table
 * and turns every callback into a line of text in edits or events, so tests compare those lists
 * with what they expect. Tests call model methods such as paintRowBackground, paintCell and
 * cellDoubleClicked, or send mouseUp to cells directly. The mobile style adds a cell editor
 * overlay that opens on double click; only the inline edit test needs a display.
 */
#include <gtest/gtest.h>

#include <memory>

#include "widgets/QorTableList.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
using Cell = QorTableList::EditableTextCustomComponent;

// A 300 x 200 table of three rows and the columns "Name" (1), "Value" (2) and "Note" (3),
// rows 20 high below a 24-pixel header, recording what it reports.
struct Table
{
    // selectionMode follows the cases below: 0 allows no selection, 1 a single row and 2 several
    // rows.
    explicit Table (int selectionMode = 1, bool mobile = false, bool readOnly = false)
    {
        list.setSize (300, 200);
        list.setHeaderHeight (24);
        list.setRowHeight (20);
        list.setSelectionMode (selectionMode);
        list.setMobileStyle (mobile);
        list.setReadOnly (readOnly);
        // Ids follow the order of adding, starting at 1, so these are columns 1, 2 and 3; each
        // width is fixed and the last argument is the column's tool tip.
        list.addColumn ("Name", 100, true, "the name");
        list.addColumn ("Value", 80, false, {});
        list.addColumn ("Note", 90, true, "a note");
        list.setNumRows (3);

        // The lambdas capture this, so a Table must not be copied or moved after construction.
        list.setCellText = [this] (int column, int row, const juce::String& text) {
            edits.add (juce::String (column) + "/" + juce::String (row) + "=" + text);
        };
        list.onSelectionChanged = [this] (int row) { events.add ("selected " + juce::String (row)); };
        list.onCellDoubleClicked = [this] (int row) { events.add ("double " + juce::String (row)); };
        list.onRightClick = [this] (int row) { events.add ("right " + juce::String (row)); };
        list.onDeleteKey = [this] (int row) { events.add ("delete " + juce::String (row)); };
        list.onSortOrderChanged = [this] (int column, bool forwards) {
            events.add ("sort " + juce::String (column) + (forwards ? " up" : " down"));
        };
    }

    Cell* cell (int column, int row)
    {
        // Null where the cell holds no component of this type, as for column 1.
        return dynamic_cast<Cell*> (list.getTableListBox().getCellComponent (column, row));
    }

    void clickCell (int column, int row, int clicks = 1,
                    juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        auto* c = cell (column, row);
        ASSERT_NE (c, nullptr);
        // Calls the cell's mouseUp directly with the given click count and modifiers, standing in
        // for a real click.
        c->mouseUp (mouseEventAt (*c, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false, mods, clicks));
    }

    QorTableList list;
    juce::StringArray edits, events;
};

// One row's background painted on its own.
juce::Colour rowBackground (QorTableList& list, int row, bool selected)
{
    juce::Image image (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    list.paintRowBackground (g, row, 10, 10, selected);
    return image.getPixelAt (5, 5);
}
} // namespace

TEST (QorTableList, DefaultCellTextsAndEditableCellsBeyondTheFirstColumn)
{
    Table t;
    EXPECT_EQ (t.list.getNumRows(), 3);

    for (int row = 0; row < 3; ++row)
    {
        // Column 1 has no cell component; its text is painted instead.
        EXPECT_EQ (t.cell (1, row), nullptr) << row;

        for (int column : { 2, 3 })
        {
            auto* c = t.cell (column, row);
            ASSERT_NE (c, nullptr) << column << "/" << row;
            // The default text is row, "x", column: row 2 of column 3 reads "2x3".
            EXPECT_EQ (c->getText(), juce::String (row) + "x" + juce::String (column));
            EXPECT_EQ (c->getRow(), row);
            EXPECT_EQ (c->getColumnId(), column);
            // 14 follows from the row height of 20 the fixture sets; the next test traces the
            // rule.
            EXPECT_EQ (c->getFont().getHeight(), 14.0f);
        }
    }

    // Tool tips only where the column has one.
    EXPECT_EQ (t.cell (3, 0)->getTooltip(), "a note");
    EXPECT_EQ (t.cell (2, 0)->getTooltip(), "");
    // One entry per column, the empty tool tip included.
    EXPECT_EQ (t.list.getColumnToolTips().size(), 3);

    // Column 1 is painted: its text appears in row 1 of the table.
    const auto image = snapshot (t.list);
    writePng (image, "table-list");
    int light = 0;
    // Scans x 2..39 over y 44..63, the second row below the 24-pixel header and the first 20-pixel
    // row, for light text pixels.
    for (int x = 2; x < 40; ++x)
        for (int y = 24 + 20; y < 24 + 40; ++y)
            light += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (light, 10);
}

TEST (QorTableList, RowHeightSetsTheCellFont)
{
    const struct
    {
        int rowHeight;
        int tableRowHeight;
        float font;
    } cases[] = { { 20, 20, 14.0f }, { 7, 7, 8.0f }, { 8, 8, 8.0f }, { 30, 30, 24.0f }, { 0, 1, 8.0f }, { -5, 1, 8.0f } };

    for (const auto& c : cases)
    {
        QorTableList list;
        list.setRowHeight (c.rowHeight);
        EXPECT_EQ (list.getTableListBox().getRowHeight(), c.tableRowHeight) << c.rowHeight;
        EXPECT_EQ (list.getCellFont().getHeight(), c.font) << c.rowHeight;
    }
}

TEST (QorTableList, ColumnsGetRisingIdsAndFixedWidths)
{
    Table t;
    auto& header = t.list.getTableListBox().getHeader();
    EXPECT_EQ (header.getNumColumns (true), 3);
    EXPECT_FALSE (header.isPopupMenuActive());
    EXPECT_EQ (header.getHeight(), 24);

    const struct
    {
        int id;
        const char* title;
        int width;
    } columns[] = { { 1, "Name", 100 }, { 2, "Value", 80 }, { 3, "Note", 90 } };

    for (const auto& c : columns)
    {
        EXPECT_EQ (header.getColumnIdOfIndex (c.id - 1, true), c.id);
        EXPECT_EQ (header.getColumnName (c.id), c.title);
        header.setColumnWidth (c.id, 500); // limited by its minimum and maximum, both the width
        EXPECT_EQ (header.getColumnWidth (c.id), c.width);
    }

    // A column without width is one pixel wide and still takes the next id.
    t.list.addColumn ("Empty", 0, false, {});
    EXPECT_EQ (header.getColumnIdOfIndex (3, true), 4);
    EXPECT_EQ (header.getColumnWidth (4), 1);
}

TEST (QorTableList, RowBackgroundsAndSelectionByMode)
{
    // Even rows, row 0 included, are dark grey, odd rows black and selected rows light grey.
    const juce::Colour black (0xff000000), evenRow (0xff212121), selected (0xffd8d8d8);

    const struct
    {
        int mode;
        int row;
        bool isSelected;
        juce::Colour expected;
    } cases[] = {
        { 1, 0, false, evenRow }, { 1, 1, false, black }, { 1, 0, true, selected }, { 2, 1, true, selected },
        { 0, 0, true, evenRow },  { 0, 1, true, black }, // no selection: painted like unselected rows
    };

    for (const auto& c : cases)
    {
        // Only the mode differs between cases; the selected flag is handed to paintRowBackground
        // directly.
        Table t (c.mode);
        EXPECT_TRUE (coloursNear (rowBackground (t.list, c.row, c.isSelected), c.expected, 1))
            << "mode " << c.mode << " row " << c.row << " selected " << c.isSelected;
    }
}

TEST (QorTableList, ClicksOnEditableCellsSelectOnlyWhenSelectionIsAllowed)
{
    const struct
    {
        const char* what;
        int mode;
        int expectedRow;
    } cases[] = {
        { "single", 1, 2 },
        { "multiple", 2, 2 },
        { "none", 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Table t (c.mode);
        // Column 2 is the first editable column; in mode 0 nothing is selected and
        // getLastRowSelected gives -1.
        t.clickCell (2, 2);
        EXPECT_EQ (t.list.getTableListBox().getLastRowSelected(), c.expectedRow);
        EXPECT_EQ (t.events.contains ("selected 2"), c.expectedRow == 2);
    }

    // Multiple selection with the command key adds to the selection.
    Table t (2);
    t.clickCell (2, 0);
    // Command with the left button on a cell in another row and column adds to the selection, so
    // rows 0 and 2 end up selected.
    t.clickCell (3, 2, 1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
    EXPECT_EQ (t.list.getTableListBox().getNumSelectedRows(), 2);
}

TEST (QorTableList, ReadOnlyCellsNeitherEditNorSelect)
{
    Table t (1, false, true);

    for (int column : { 2, 3 })
        for (int row = 0; row < 3; ++row)
        {
            auto* c = t.cell (column, row);
            ASSERT_NE (c, nullptr);
            // Both flags start true so a false proves the call wrote them.
            bool self = true, children = true;
            c->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self);
            EXPECT_FALSE (children);
        }

    t.list.getTableListBox().selectRow (1);
    // Setting read-only again on a table that has a selection clears it, although the fixture
    // already set the flag.
    t.list.setReadOnly (true);
    EXPECT_EQ (t.list.getTableListBox().getNumSelectedRows(), 0); // read-only deselects
}

TEST (QorTableList, RightClickReportsTheSelectedRowOrMinusOne)
{
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    Table t;
    auto& box = t.list.getTableListBox();
    // A right click on the box with no row selected reports -1.
    t.list.mouseUp (mouseEventAt (box, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false, right));
    EXPECT_EQ (t.events, juce::StringArray ("right -1"));

    // A right click on an editable cell of an unselected row selects it first, then reports it.
    t.events.clear();
    // The first right click goes to the cell and selects row 1; the second goes to the list and
    // reports the row now selected.
    t.clickCell (2, 1, 1, right);
    auto* c = t.cell (2, 1);
    t.list.mouseUp (mouseEventAt (*c, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false, right));
    EXPECT_EQ (t.events, juce::StringArray ({ "selected 1", "right 1" }));

    // A dragged right button reports nothing; neither does the left one.
    t.events.clear();
    t.list.mouseUp (mouseEventAt (box, { 50.0f, 80.0f }, { 50.0f, 50.0f }, true, right));
    t.list.mouseUp (mouseEventAt (box, { 50.0f, 50.0f }, { 50.0f, 50.0f }, false));
    EXPECT_TRUE (t.events.isEmpty());
}

TEST (QorTableList, TableEventsReachTheOwner)
{
    Table t;
    auto& box = t.list.getTableListBox();

    box.selectRow (2);
    // Delete reports the selected row, 2.
    box.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    box.getHeader().setSortColumnId (3, false);
    EXPECT_TRUE (deliverPostedMessages()); // the header tells of sort changes asynchronously
    t.list.cellDoubleClicked (1, 1, mouseEventAt (box, {}, {}, false));
    t.list.cellDoubleClicked (1, 2, mouseEventAt (box, {}, {}, false)); // only column 1 reports

    // The sort is reported as down because setSortColumnId was given false; the double click on
    // row 1, column 1 comes last.
    EXPECT_EQ (t.events.joinIntoString (", "), "selected 2, delete 2, sort 3 down, double 1");
}

TEST (QorTableListOnScreen, InlineEditReportsTheNewText)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    Table t;
    // The list itself goes on the desktop so its cells have a peer and can show a real text
    // editor.
    t.list.addToDesktop (0);
    t.list.setVisible (true);
    EXPECT_TRUE (deliverPostedMessages());

    auto* c = t.cell (3, 1);
    ASSERT_NE (c, nullptr);
    // Without mobile style, cells edit on double click only.
    EXPECT_TRUE (c->isEditableOnDoubleClick());
    EXPECT_FALSE (c->isEditableOnSingleClick());

    c->showEditor();
    auto* editor = c->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), juce::Colour (0xff000000));

    editor->setText ("changed", false);
    // hideEditor (false) keeps the typed text, so it reaches setCellText as column/row=text and
    // stays in the cell.
    c->hideEditor (false);
    EXPECT_EQ (t.edits, juce::StringArray ("3/1=changed"));
    EXPECT_EQ (c->getText(), "changed");
    t.list.removeFromDesktop();
}

TEST (QorTableList, MobileStyleEditsThroughTheOverlayOnDoubleClick)
{
    // Mobile style creates the overlay at once, covering exactly the table box, and turns off the
    // cells' own double-click editing.
    Table t (1, true);
    auto* overlay = t.list.getCellEditor();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), t.list.getTableListBox().getBounds());
    EXPECT_FALSE (t.cell (2, 1)->isEditableOnDoubleClick());

    // A single click selects but does not edit.
    t.clickCell (2, 1);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (t.list.getTableListBox().getLastRowSelected(), 1);

    t.clickCell (2, 1, 2);
    EXPECT_TRUE (overlay->isVisible());
    // The prompt joins the text of column 1 in that row, "1x1", with the name of the edited
    // column.
    EXPECT_EQ (overlay->getPromptLabel().getText(), "1x1 - Value: ");
    EXPECT_EQ (overlay->getTextField().getText(), "1x2");
    // The text field is the column width, 80, plus 20, and one 20-pixel row high.
    EXPECT_EQ (overlay->getTextField().getBounds().getWidth(), 80 + 20);
    EXPECT_EQ (overlay->getTextField().getBounds().getHeight(), 20);

    overlay->getTextField().setText ("new", false);
    overlay->commitEdit();
    EXPECT_EQ (t.edits, juce::StringArray ("2/1=new"));
    EXPECT_EQ (t.cell (2, 1)->getText(), "1x2"); // until the table refreshes its content

    // The overlay's background follows the table's colours.
    t.list.getTableListBox().setColour (juce::ListBox::backgroundColourId, juce::Colour (0xffc86432));
    t.list.setColour (juce::Label::textColourId, juce::Colours::white);
    EXPECT_EQ (overlay->findColour (juce::Label::backgroundColourId), juce::Colour (0xf272391c));

    t.list.setMobileStyle (false);
    // Turning mobile style off removes the overlay.
    EXPECT_EQ (t.list.getCellEditor(), nullptr);
}

TEST (QorTableList, CellsThatDoNotExistAreNeitherPaintedNorEdited)
{
    Table t (1, true);
    int asked = 0;
    // Counts calls, so any read of text for a missing cell would show up.
    t.list.getCellText = [&asked] (int, int) {
        ++asked;
        return juce::String ("text");
    };

    juce::Image image (juce::Image::ARGB, 50, 20, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // paintCell takes the row before the column: row 3 is past the last row and row -1 before the
    // first, so neither may ask for text.
    t.list.paintCell (g, 3, 1, 50, 20, false);
    t.list.paintCell (g, -1, 1, 50, 20, false);
    EXPECT_EQ (asked, 0);

    const struct
    {
        int column, row;
    } missing[] = { { 2, 3 }, { 2, -1 }, { 9, 0 }, { 0, 0 } };

    for (const auto& m : missing)
    {
        t.list.editCell (m.column, m.row, "x");
        EXPECT_FALSE (t.list.getCellEditor()->isVisible()) << m.column << "/" << m.row;
    }

    // Without mobile style there is no overlay to open.
    Table desktop;
    // Without the overlay editCell has nothing to open, and setCellText is not called either.
    desktop.list.editCell (2, 0, "x");
    EXPECT_TRUE (desktop.edits.isEmpty());
}
