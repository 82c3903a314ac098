#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/MobileStyleTextEditor.h"

/** A table of rows and fixed-width columns whose contents come from the owner through
    callbacks: the owner supplies each cell's text (getCellText) and receives edits,
    selection and sort changes, double clicks on column 1, right clicks and the delete key.

    Column 1 is painted as plain text; every other column shows an editable cell, edited in
    place by double click or, in mobile style, through a full-area MobileStyleTextEditor.
    Every colour derives from the inner table's ListBox::backgroundColourId.

    Message thread only. Rows and columns that do not exist are never painted, edited or
    reported: cells beyond the row count stay empty and editCell refuses them.
*/
class QorTableList : public juce::Component
    , public juce::TableListBoxModel
{
public:
    /** The editable cell of every column but the first. The table owns these. */
    class EditableTextCustomComponent : public juce::Label
    {
    public:
        explicit EditableTextCustomComponent (QorTableList& owner);

        void setRowAndColumn (int row, int columnId);

        int getRow() const noexcept { return row; }
        int getColumnId() const noexcept { return columnId; }

        void mouseUp (const juce::MouseEvent& e) override;
        void textWasEdited() override;
        void editorShown (juce::TextEditor* inlineEditor) override;

    private:
        QorTableList& owner;
        int row = 0;
        int columnId = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTextCustomComponent)
    };

    struct ColumnToolTip
    {
        int columnId = 0;
        juce::String toolTip;
    };

    QorTableList();
    ~QorTableList() override;

    /** The text of a cell; by default "row" x "column id", e.g. "3x2". */
    std::function<juce::String (int columnId, int row)> getCellText;
    /** Told each edit; by default does nothing. */
    std::function<void (int columnId, int row, const juce::String& text)> setCellText;
    std::function<void (int lastSelectedRow)> onSelectionChanged;
    std::function<void (int row)> onCellDoubleClicked;
    std::function<void (int row)> onRightClick;
    std::function<void (int lastSelectedRow)> onDeleteKey;
    std::function<void (int columnId, bool forwards)> onSortOrderChanged;

    juce::TableListBox& getTableListBox() noexcept { return table; }

    void setHeaderHeight (int height);
    void setRowHeight (int height);

    /** Appends a fixed-width column (at least 1 pixel wide); its id is the number of
        columns so far. */
    void addColumn (const juce::String& title, int width, bool sortable, const juce::String& toolTip);

    /** 0 none, 1 single, 2 multiple. */
    void setSelectionMode (int mode);
    void setMobileStyle (bool shouldBeMobileStyle);
    void setReadOnly (bool shouldBeReadOnly);

    /** The number of rows the table shows (0 at start). */
    void setNumRows (int numRows);

    /** Opens the mobile-style overlay on a cell (nothing without mobile style, or for a
        row or column that does not exist); its commit goes to setCellText. */
    void editCell (int columnId, int row, const juce::String& text);

    bool isSelectionAllowed() const noexcept { return selectionAllowed; }
    bool isMobileStyle() const noexcept { return mobileStyle; }
    bool isReadOnly() const noexcept { return readOnly; }
    const juce::Font& getCellFont() const noexcept { return cellFont; }
    MobileStyleTextEditor* getCellEditor() const noexcept { return cellEditor.get(); }
    const juce::Array<ColumnToolTip>& getColumnToolTips() const noexcept { return columnToolTips; }

    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void colourChanged() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent& e) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

private:
    juce::Colour backgroundColour() const;
    juce::Colour textColourFor (bool rowIsSelected) const;
    juce::String toolTipFor (int columnId) const;

    std::unique_ptr<MobileStyleTextEditor> cellEditor;
    juce::TableListBox table;
    juce::Font cellFont { 14.0f };
    int rowCount = 0;
    int columnCount = 0;
    bool selectionAllowed = true;
    bool mobileStyle = false;
    bool readOnly = false;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Array<ColumnToolTip> columnToolTips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorTableList)
};
