/*
 * Shows a menu as an overlay the size of its host: a translucent cover fills it and a panel of
 * labels slides in from the left, both moved by the desktop's shared animator. showMenu lays out
 * the entries and starts the slide and fade. A release on the cover, the panel or an entry, or
 * Escape, calls hideMenu, which slides the panel out and hides the overlay after animationTime. A
 * chosen entry is reported through onItemSelected after the same delay. openOrCloseCount numbers
 * each opening and closing, so a delayed hide runs only if nothing followed it.
 */
#include "widgets/QorSlideMenu.h"

#include "widgets/DelayedCall.h"

//==============================================================================
void QorSlideMenu::MenuPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();

    g.fillAll (backgroundColour);
    // The header strip is itemHeight + 5 high, matching where showMenu puts the first entry: at
    // height 30 it is 35 pixels with a 27-point title.
    g.setColour (backgroundColour.darker (0.4f));
    g.fillRect (0, 0, w, itemHeight + 5);

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font ((float) itemHeight * 0.9f));
    g.drawText (title, 5, 5, w - 5, itemHeight - 10, juce::Justification::centredLeft, true);
}

//==============================================================================
QorSlideMenu::MenuLabel::MenuLabel (const juce::String& text, const juce::String& shortcutText)
    : juce::Label (text, text)
    , shortcut (shortcutText)
{
}

void QorSlideMenu::MenuLabel::paintOverChildren (juce::Graphics& g)
{
    if (shortcut.isEmpty())
        return;

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font ((float) getHeight() * 0.65f));
    g.drawText (shortcut + " ", getLocalBounds(), juce::Justification::centredRight, true);
}

//==============================================================================
QorSlideMenu::MenuSeparator::MenuSeparator (const juce::String& caption, juce::Colour colour)
    : juce::Label ("-", caption)
    , lineColour (colour)
{
    // A separator's ID is -2, not the -1 for which mouseUp substitutes the entry's position.
    setComponentID ("-2");
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, lineColour);
}

void QorSlideMenu::MenuSeparator::paintOverChildren (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The line goes under a caption, or through the middle when the caption is empty, and its
    // thickness is a tenth of the height.
    const auto y = getText().isNotEmpty() ? h : h * 0.5f;

    g.setColour (lineColour);
    g.drawLine (0.0f, y, w, y, h * 0.1f);
}

//==============================================================================
void QorSlideMenu::BackgroundCover::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000));
}

//==============================================================================
QorSlideMenu::QorSlideMenu (int width, int height, const juce::String& title)
{
    setSize (width, height);
    // The menu is its own key listener, so keyPressed sees keys while it has focus.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
    setItemHeight (30, 0);
    animationTime = 250;

    cover.setBounds (0, 0, width, height);
    addChildComponent (cover);
    cover.addMouseListener (this, false);

    panel.title = title;
    addChildComponent (panel);
    panel.addMouseListener (this, false);

    setPanelSize (200, height);
}

QorSlideMenu::~QorSlideMenu()
{
    // The shared animator can still hold the panel and the cover, so their animations are dropped
    // before they go.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (&panel, false);
    animator.cancelAnimation (&cover, false);
    removeKeyListener (this);

    // The entries go first: they are children of the panel and listened to by the menu.
    for (auto* item : items)
        item->removeMouseListener (this);

    items.clear();
    cover.removeMouseListener (this);
    panel.removeMouseListener (this);
}

void QorSlideMenu::setPanelSize (int width, int height)
{
    panelWidth = width;
    panelHeight = height;
    // When hidden, the panel lies just off the menu's left edge: a width of 200 puts it at x -200.
    hiddenBounds = { -panelWidth, 0, panelWidth, panelHeight };
    shownBounds = { 0, 0, panelWidth, panelHeight };
    panel.setBounds (hiddenBounds);
    setVisible (false);
}

void QorSlideMenu::setItemHeight (int height, int spacingPercent)
{
    itemHeight = height;
    panel.itemHeight = height;
    // Spacing is a percent of the height clamped to 0..50, so height 30 and 20 percent give 6.
    // Entry positions change only at the next showMenu.
    itemSpacing = (int) ((double) height * juce::jlimit (0, 50, spacingPercent) * 0.01);
    panel.repaint();
}

void QorSlideMenu::setBackgroundColour (juce::Colour colour)
{
    // Separators added later take a colour contrasting with this one, and mouseMove derives the
    // hover highlight from it.
    backgroundColour = colour;
    panel.backgroundColour = colour;
    panel.repaint();
}

void QorSlideMenu::addItem (const juce::String& text, int itemId, const juce::String& shortcut)
{
    juce::Label* entry = nullptr;

    // "--Tools" becomes a separator captioned "Tools". Separators get no ID from itemId and no
    // mouse listener of the menu.
    if (text.startsWith ("-"))
    {
        entry = new MenuSeparator (text.trimCharactersAtStart ("-"), backgroundColour.contrasting (0.25f));
    }
    else
    {
        entry = new MenuLabel (text, shortcut);
        entry->setComponentID (juce::String (itemId));
        entry->addMouseListener (this, false);
    }

    items.add (entry);
    panel.addAndMakeVisible (entry);
}

void QorSlideMenu::showMenu()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Cancelling a running close and bumping the counter makes that close's pending menuHidden do
    // nothing.
    animator.cancelAnimation (&panel, false);
    animator.cancelAnimation (&cover, false);
    ++openOrCloseCount;

    // Entries stack under the header: height 30 with spacing 6 puts them at 35, 71 and 107.
    int y = itemHeight + 5;

    for (auto* item : items)
    {
        item->setBounds (0, y, panelWidth, itemHeight);
        y += itemHeight + itemSpacing;
    }

    setVisible (true);
    toFront (false);
    cover.setVisible (false);
    animator.fadeIn (&cover, animationTime);

    panel.setBounds (hiddenBounds);
    panel.setVisible (true);
    animator.animateComponent (&panel, shownBounds, 1.0f, animationTime, false, 0.0, 0.0);

    // Focus goes to the menu only when it is on screen, so that Escape reaches keyPressed.
    if (isShowing())
        grabKeyboardFocus();
}

void QorSlideMenu::hideMenu()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // The panel's picture slides out while the panel itself is hidden; a menu that is not
    // on the screen has no picture to slide and puts its panel away at once.
    if (panel.isShowing())
    {
        panel.setBounds (shownBounds);
        animator.animateComponent (&panel, hiddenBounds, 1.0f, animationTime, true, 0.0, 0.0);
    }
    else
    {
        animator.cancelAnimation (&panel, false);
        panel.setBounds (hiddenBounds);
    }

    animator.fadeOut (&cover, animationTime);

    // A menu opened again before this closing ends stays open.
    const int closing = ++openOrCloseCount;
    DelayedCall::afterDelay (*this, animationTime, [this, closing] {
        if (closing == openOrCloseCount)
            menuHidden();
    });
}

void QorSlideMenu::menuHidden()
{
    // The animations end with the menu, also when their last step is still due.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (&panel, true);
    animator.cancelAnimation (&cover, true);
    setVisible (false);
}

void QorSlideMenu::notifyItemSelected (int index)
{
    if (onItemSelected)
        onItemSelected (index);
}

void QorSlideMenu::mouseMove (const juce::MouseEvent& e)
{
    // Every entry loses its highlight, and then the one under the mouse, if the event came from a
    // label, gets the brighter background.
    for (auto* item : items)
        item->setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));

    if (auto* label = dynamic_cast<juce::Label*> (e.eventComponent))
        label->setColour (juce::Label::backgroundColourId, backgroundColour.brighter (0.4f));
}

void QorSlideMenu::mouseUp (const juce::MouseEvent& e)
{
    hideMenu();

    auto* label = dynamic_cast<juce::Label*> (e.eventComponent);

    if (label == nullptr)
        return;

    int index = label->getComponentID().getIntValue();

    // An entry added with itemId -1 reports its position in items, separators included, so the
    // third entry gives 2.
    if (index == -1)
        index = items.indexOf (label);

    // The report waits animationTime, so it arrives after the slide-out.
    if (onItemSelected)
        DelayedCall::afterDelay (*this, animationTime, [this, index] { notifyItemSelected (index); });
}

void QorSlideMenu::resized()
{
    cover.setSize (getWidth(), getHeight());
}

bool QorSlideMenu::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown())
        hideMenu();

    // Every key is consumed while the menu listens, whether or not it closes the menu.
    return true;
}
