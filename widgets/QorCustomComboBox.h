#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** The drop-down choice control: a face showing the selected item's text and a list
    that grows out of the combo's edge into the combo's parent when clicked.

    The list is a scrolling child that the combo lends to its parent while it is shown.
    While the list is open the combo listens to the mouse events of the whole parent
    subtree, so that a click anywhere else closes it. Picking an item selects it,
    closes the list and calls onChange; setSelectedId never calls it.

    Colours: ComboBox::backgroundColourId (list), ComboBox::textColourId (face text,
    arrow, default item text, selection dot, scroll arrows), ComboBox::outlineColourId
    (outlines) and Label::backgroundColourId (face), all set on the combo.
*/
class QorCustomComboBox : public juce::Component
    , public juce::KeyListener
    , public juce::FocusChangeListener
{
public:
    /** One item of the list; the text "-" makes a separator that cannot be picked. */
    class ClickableLabel : public juce::Label
    {
    public:
        ClickableLabel (const juce::String& text, int itemId);

        int itemId = 0;
        bool selected = false;
        bool isSeparator = false;
        std::function<void (int)> onClick;

        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
    };

    /** Holds the item labels and draws the list background and the selection dot. */
    class ListContainerComponent : public juce::Component
    {
    public:
        ListContainerComponent() = default;

        /** Top edge of the selection dot; 0 or less draws none. */
        int dotY = 0;

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListContainerComponent)
    };

    /** The scrolling frame of the list, with an outline and scroll hints over it. */
    class ViewportWithOverlay : public juce::Viewport
    {
    public:
        ViewportWithOverlay() = default;

        void paintOverChildren (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewportWithOverlay)
    };

    QorCustomComboBox (int animationTimeMs, bool drawArrow, bool menuMode);
    ~QorCustomComboBox() override;

    /** Called after the user picked an item (also the one already selected). */
    std::function<void()> onChange;

    /** Appends an item; a transparent-black colour (0) takes the combo's current text colour. */
    void addItem (const juce::String& text, int itemId, juce::Colour textColour);

    /** Closes nothing: deletes all items; the face text and the selected id stay. Close
        the list first (hideList). */
    void clearItems();

    void setSelectedId (int itemId);
    int getSelectedId() const noexcept { return selectedId; }
    int getSelectedItemIndex() const;

    void setItemHeight (int height);
    void setItemWidth (int width);
    void setForceOpenBelow (bool shouldForceOpenBelow);
    void setFont (const juce::Font& newFont);

    void showList();
    void hideList();

    const juce::String& getText() const noexcept { return text; }
    /** Sets the face text without selecting anything (the owner's "no selection" text). */
    void setText (const juce::String& newText);
    int getNumItems() const noexcept { return items.size(); }
    ClickableLabel* getItem (int index) const noexcept { return items[index]; }
    bool isListOpen() const noexcept { return isOpen; }
    bool wasOpenedAbove() const noexcept { return openedAbove; }
    int getAnimationTime() const noexcept { return animationTime; }
    ViewportWithOverlay& getViewport() noexcept { return viewport; }
    ListContainerComponent& getListContainer() noexcept { return listContainer; }

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void colourChanged() override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

private:
    void itemChosen (int itemId);
    void listOpened();
    void removeListFromParent();
    bool isPartOfList (const juce::Component* component) const;

    bool isOpen = false;
    bool openedAbove = false;
    bool forceOpenBelow = false;
    ListContainerComponent listContainer;
    ViewportWithOverlay viewport;
    int selectedId = 0;
    juce::OwnedArray<ClickableLabel> items;
    juce::Font font;
    int animationTime = 0;
    bool drawArrow = true;
    bool menuMode = false;
    int itemHeight = 0;
    int itemWidth = 0;
    juce::String text;

    // The parent whose mouse events the open combo listens to.
    juce::Component::SafePointer<juce::Component> listenedParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorCustomComboBox)
};
