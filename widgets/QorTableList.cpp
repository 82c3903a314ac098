/*
 * Adapts a TableListBox to owner callbacks. As the table's model, this object supplies the row
 * count and row backgrounds, paints column 1 as plain text and gives every other column an
 * EditableTextCustomComponent. Each model notification goes to the matching std::function when one
 * is set. Cell text is always read through getCellText, and edits go to setCellText, whether typed
 * inline or committed in the mobile-style overlay that editCell opens. The table's background
 * colour sets the text, selection and editor colours.
 */
#include "widgets/QorTableList.h"

//==============================================================================
QorTableList::EditableTextCustomComponent::EditableTextCustomComponent (QorTableList& ownerToUse)
    : owner (ownerToUse)
{
    // Outside mobile style the cell can be edited on double click and takes keyboard focus; in
    // mobile style a double click reaches mouseUp, which opens the owner's overlay.
    setEditable (false, ! owner.mobileStyle, false);
    setWantsKeyboardFocus (! owner.mobileStyle);
    setFont (owner.cellFont);
}

void QorTableList::EditableTextCustomComponent::setRowAndColumn (int newRow, int newColumnId)
{
    row = newRow;
    columnId = newColumnId;
    // The text is fetched afresh on every refresh, so the cell shows whatever getCellText returns
    // at that moment.
    setText (owner.getCellText ? owner.getCellText (columnId, row) : juce::String(), juce::dontSendNotification);

    const auto tip = owner.toolTipFor (columnId);

    // An empty tip leaves the label's current tooltip as it is.
    if (tip.isNotEmpty())
        setTooltip (tip);
}

void QorTableList::EditableTextCustomComponent::mouseUp (const juce::MouseEvent& e)
{
    const bool dragged = e.mouseWasDraggedSinceMouseDown();

    // In mobile style a double click that was not dragged opens the overlay. Otherwise a click
    // that was not dragged selects the row here, using the modifier keys, because the label
    // receives the click.
    if (owner.mobileStyle && e.getNumberOfClicks() == 2 && ! dragged)
        owner.editCell (columnId, row, getText());
    else if (! dragged && owner.selectionAllowed)
        owner.table.selectRowsBasedOnModifierKeys (row, e.mods, false);

    // Still passed on, so the Label can start its own double-click editing outside mobile style.
    juce::Label::mouseUp (e);
}

void QorTableList::EditableTextCustomComponent::textWasEdited()
{
    if (owner.setCellText)
        owner.setCellText (columnId, row, getText());
}

void QorTableList::EditableTextCustomComponent::editorShown (juce::TextEditor* inlineEditor)
{
    // The inline editor takes the table's background with full-contrast text, so editing looks
    // like the cell it covers.
    const auto background = owner.backgroundColour();
    const auto text = background.contrasting (1.0f);

    inlineEditor->setColour (juce::TextEditor::backgroundColourId, background);
    inlineEditor->setColour (juce::TextEditor::textColourId, text);
    inlineEditor->applyColourToAllText (text);
    inlineEditor->setColour (juce::TextEditor::highlightColourId, background.contrasting (0.8f));
    inlineEditor->setColour (juce::TextEditor::highlightedTextColourId, background);
}

//==============================================================================
QorTableList::QorTableList()
{
    // This object is its own model, so the table calls the overrides below.
    table.setModel (this);
    addAndMakeVisible (table);
    // Listening to children as well lets a right-button release anywhere on the table reach
    // mouseUp.
    addMouseListener (this, true);

    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffa0a0a0));
    table.setLookAndFeel (&lookAndFeel);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff000000));
    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff202020));
    table.setOutlineThickness (2);
    table.getHeader().setPopupMenuActive (false);

    if (auto* view = table.getViewport())
    {
        view->setScrollBarsShown (true, false, true, false);
        view->setScrollBarThickness (10);
        view->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    }

    // With the defaults, row 3 of column 2 reads "3x2", and edits are dropped.
    getCellText = [] (int columnId, int row) { return juce::String (row) + "x" + juce::String (columnId); };
    setCellText = [] (int, int, const juce::String&) {};
}

QorTableList::~QorTableList()
{
    // The overlay and the model go first, so no callback reaches a half-destroyed object. The look
    // and feel is unset because that member is declared after the table and is therefore destroyed
    // before it.
    removeMouseListener (this);
    cellEditor.reset();
    table.setModel (nullptr);
    table.setLookAndFeel (nullptr);
}

juce::Colour QorTableList::backgroundColour() const
{
    return table.findColour (juce::ListBox::backgroundColourId);
}

juce::Colour QorTableList::textColourFor (bool rowIsSelected) const
{
    const auto background = backgroundColour();
    // Selected rows are filled with a near-contrasting colour, so their text uses the background
    // colour; with selection off, rows never look selected.
    return rowIsSelected && selectionAllowed ? background : background.contrasting (1.0f);
}

juce::String QorTableList::toolTipFor (int columnId) const
{
    // A linear search; an unknown id gives an empty tip.
    for (const auto& entry : columnToolTips)
        if (entry.columnId == columnId)
            return entry.toolTip;

    return {};
}

void QorTableList::setHeaderHeight (int height)
{
    table.setHeaderHeight (height);
}

void QorTableList::setRowHeight (int height)
{
    // The height is at least one pixel, and the wheel step follows it. The font is six pixels
    // smaller but never under 8: height 30 gives 24, height 10 gives 8.
    table.setRowHeight (juce::jmax (1, height));

    if (auto* view = table.getViewport())
        view->setSingleStepSizes (20, table.getRowHeight());

    table.updateContent();
    cellFont = juce::Font ((float) juce::jmax (8, height - 6));
}

void QorTableList::addColumn (const juce::String& title, int width, bool sortable, const juce::String& toolTip)
{
    // Ids start at 1 in the order columns are added, so the first column added is always the one
    // painted as plain text.
    const int columnId = ++columnCount;
    int columnFlags = juce::TableHeaderComponent::visible;

    if (sortable)
        columnFlags |= juce::TableHeaderComponent::sortable;

    // JUCE's header takes no column narrower than one pixel.
    const int columnWidth = juce::jmax (1, width);
    // Minimum, maximum and initial width are equal, which makes the column fixed width.
    table.getHeader().addColumn (title, columnId, columnWidth, columnWidth, columnWidth, columnFlags);
    columnToolTips.add ({ columnId, toolTip });
}

void QorTableList::setSelectionMode (int mode)
{
    // Any mode above 0 allows selection; only 2 allows several rows.
    selectionAllowed = mode > 0;
    table.setRowSelectedOnMouseDown (mode > 0);
    table.setMultipleSelectionEnabled (mode == 2);
}

void QorTableList::setMobileStyle (bool shouldBeMobileStyle)
{
    mobileStyle = shouldBeMobileStyle;

    if (mobileStyle)
    {
        // Each call makes a fresh hidden overlay, and resized gives it the table's bounds. Turning
        // mobile style off destroys the overlay, so editCell then does nothing.
        cellEditor = std::make_unique<MobileStyleTextEditor> (0, juce::String());
        addChildComponent (*cellEditor);
        resized();
    }
    else
    {
        cellEditor.reset();
    }
}

void QorTableList::setReadOnly (bool shouldBeReadOnly)
{
    readOnly = shouldBeReadOnly;
    // The refresh lets refreshComponentForCell apply the read-only rule to every cell; the
    // selection is cleared.
    table.updateContent();
    table.deselectAllRows();
}

void QorTableList::setNumRows (int numRows)
{
    // Negative counts become 0.
    rowCount = juce::jmax (0, numRows);
    table.updateContent();
    repaint();
}

void QorTableList::editCell (int columnId, int row, const juce::String& text)
{
    auto& header = table.getHeader();

    if (cellEditor == nullptr || row < 0 || row >= rowCount || header.getIndexOfColumnId (columnId, false) < 0)
        return;

    // The row is named by its column-1 text: with the default getCellText, row 3 of a column
    // titled Name gives "3x1 - Name: ".
    const auto prompt = (getCellText ? getCellText (1, row) : juce::String()) + " - "
                        + header.getColumnName (columnId) + ": ";

    // The commit identifies the cell by column and row, not by component.
    cellEditor->onCommit = [this, columnId, row] (const juce::String& committed) {
        if (setCellText)
            setCellText (columnId, row, committed);
    };

    cellEditor->showEditor (true, prompt, text, header.getColumnWidth (columnId) + 20, table.getRowHeight());
}

void QorTableList::mouseUp (const juce::MouseEvent& e)
{
    // Only a right-button release without a drag is handled, and only when a handler is set.
    if (! e.mods.isRightButtonDown() || e.mouseWasDraggedSinceMouseDown() || ! onRightClick)
        return;

    // Reports the last selected row, or -1 when no row is selected.
    const int row = table.getLastRowSelected();
    onRightClick (row >= 0 && table.isRowSelected (row) ? row : -1);
}

void QorTableList::resized()
{
    table.setBounds (getLocalBounds());

    // The overlay covers the whole table.
    if (cellEditor != nullptr)
        cellEditor->setBounds (table.getBounds());
}

void QorTableList::colourChanged()
{
    // The overlay gets a much darker, nearly opaque version of the table background.
    if (cellEditor != nullptr)
        cellEditor->setColour (juce::Label::backgroundColourId,
                               backgroundColour().darker (0.75f).withAlpha ((juce::uint8) 0xf2));
}

int QorTableList::getNumRows()
{
    return rowCount;
}

void QorTableList::paintRowBackground (juce::Graphics& g, int row, int, int, bool rowIsSelected)
{
    const auto background = backgroundColour();

    // Unselected rows alternate: odd rows are plain and even rows are brightened, so row 0 is the
    // lighter one.
    if (rowIsSelected && selectionAllowed)
        g.fillAll (background.contrasting (0.85f));
    else
        g.fillAll (row % 2 != 0 ? background : background.brighter (0.15f));
}

void QorTableList::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool rowIsSelected)
{
    // Rows outside the count, and empty texts, draw nothing.
    if (row < 0 || row >= rowCount)
        return;

    const auto text = getCellText ? getCellText (columnId, row) : juce::String();

    if (text.isEmpty())
        return;

    g.setColour (textColourFor (rowIsSelected));
    g.setFont (cellFont);
    // Two pixels of inset on each side; text that is too long ends with an ellipsis.
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

juce::Component* QorTableList::refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                                        juce::Component* existingComponentToUpdate)
{
    // Column 1 gets no component, so paintCell paints its text. Any component left in the slot is
    // deleted, since the table owns whatever this returns.
    if (columnId == 1)
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    // A cell of this type is reused; anything else is replaced.
    auto* cell = dynamic_cast<EditableTextCustomComponent*> (existingComponentToUpdate);

    if (cell == nullptr)
    {
        delete existingComponentToUpdate;
        cell = new EditableTextCustomComponent (*this);
    }

    cell->setColour (juce::Label::textColourId, textColourFor (isRowSelected));
    cell->setRowAndColumn (row, columnId);

    // In read-only mode clicks pass through the cell to the table.
    if (readOnly)
        cell->setInterceptsMouseClicks (false, false);

    return cell;
}

void QorTableList::cellDoubleClicked (int row, int columnId, const juce::MouseEvent&)
{
    // Only double clicks on column 1 are reported.
    if (columnId == 1 && onCellDoubleClicked)
        onCellDoubleClicked (row);
}

void QorTableList::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    // This and the two overrides below just forward to the owner's handler when one is set.
    if (onSortOrderChanged)
        onSortOrderChanged (newSortColumnId, isForwards);
}

void QorTableList::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectionChanged)
        onSelectionChanged (lastRowSelected);
}

void QorTableList::deleteKeyPressed (int lastRowSelected)
{
    if (onDeleteKey)
        onDeleteKey (lastRowSelected);
}
