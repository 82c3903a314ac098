#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** A side menu: a panel with a title bar and a column of items (each with an optional
    shortcut text, or a separator line with an optional caption) at the left edge of its
    parent, over a half-transparent black cover that dims the rest.

    Message thread only. The menu is built hidden; showMenu slides the panel in from the
    left and fades the cover in. Any release on the menu, or Escape, slides the panel out
    and fades the cover over the animation time, then hides the menu; when an item was
    picked, onItemSelected is told its id at that moment (its position in the list for an
    item added with id -1). Steps still pending when the menu is deleted do nothing.
*/
class QorSlideMenu : public juce::Component
    , public juce::KeyListener
{
public:
    /** The sliding panel: its background, the title bar and the title. */
    class MenuPanel : public juce::Component
    {
    public:
        MenuPanel() = default;

        int itemHeight = 30;
        juce::Colour backgroundColour;
        juce::String title;

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuPanel)
    };

    /** One item: its text, and its shortcut drawn at the right end. */
    class MenuLabel : public juce::Label
    {
    public:
        MenuLabel (const juce::String& text, const juce::String& shortcutText);

        juce::String shortcut;

        void paintOverChildren (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuLabel)
    };

    /** A separator line with an optional centred caption above it. */
    class MenuSeparator : public juce::Label
    {
    public:
        MenuSeparator (const juce::String& caption, juce::Colour lineColour);

        juce::Colour lineColour;

        void paintOverChildren (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuSeparator)
    };

    /** The dimming cover over the rest of the parent. */
    class BackgroundCover : public juce::Component
    {
    public:
        BackgroundCover() = default;

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundCover)
    };

    QorSlideMenu (int width, int height, const juce::String& title);
    ~QorSlideMenu() override;

    /** Told the id of the picked item after the closing animation. */
    std::function<void (int)> onItemSelected;

    /** Panel size when open; closes the menu at once (hidden, panel out of sight). */
    void setPanelSize (int width, int height);

    /** Item height, and the gap between items as a percentage of it (0..50). */
    void setItemHeight (int height, int spacingPercent);

    void setAnimationTime (int milliseconds) { animationTime = milliseconds; }

    /** Also the base of the separator colour, taken when a separator is added. */
    void setBackgroundColour (juce::Colour colour);

    /** A text starting with "-" adds a separator captioned with the rest of the text
        (id and shortcut unused); any other text adds an item. */
    void addItem (const juce::String& text, int itemId, const juce::String& shortcut = {});

    /** Makes the menu visible, places the items below the title bar and slides the panel in. */
    void showMenu();

    /** Slides the panel out, fades the cover and then hides the menu. */
    void hideMenu();

    int getNumItems() const noexcept { return items.size(); }
    juce::Label* getItem (int index) const noexcept { return items[index]; }
    MenuPanel& getPanel() noexcept { return panel; }
    BackgroundCover& getCover() noexcept { return cover; }
    juce::Rectangle<int> getShownBounds() const noexcept { return shownBounds; }
    juce::Rectangle<int> getHiddenBounds() const noexcept { return hiddenBounds; }
    int getItemHeight() const noexcept { return itemHeight; }
    int getItemSpacing() const noexcept { return itemSpacing; }
    int getAnimationTime() const noexcept { return animationTime; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    void menuHidden();
    void notifyItemSelected (int index);

    MenuPanel panel;
    BackgroundCover cover;
    juce::OwnedArray<juce::Label> items;
    juce::Colour backgroundColour;
    juce::Rectangle<int> hiddenBounds;
    juce::Rectangle<int> shownBounds;
    int itemHeight = 30;
    int panelWidth = 200;
    int panelHeight = 0;
    int itemSpacing = 0;
    int animationTime = 250;
    int openOrCloseCount = 0; // tells a pending closing step whether it is still the latest

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorSlideMenu)
};
