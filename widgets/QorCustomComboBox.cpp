/*
 * Implements the drop-down. showList lays the item labels into the list container, puts the
 * viewport into the combo's parent as a zero-height strip at the combo's edge and animates it to
 * full size; after animationTime, listOpened listens to the parent's subtree and sets isOpen.
 * hideList animates the strip back to zero height, and the step queued after it detaches the
 * viewport and the listener. mouseUp opens the list from a click on the face and closes it on any
 * click outside the list. An item click goes through its onClick to itemChosen, which selects,
 * closes and then calls onChange.
 */
#include "widgets/QorCustomComboBox.h"

#include "widgets/DelayedCall.h"

//==============================================================================
QorCustomComboBox::ClickableLabel::ClickableLabel (const juce::String& itemText, int id)
    : juce::Label (itemText, itemText)
    , itemId (id)
{
}

void QorCustomComboBox::ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    // A drag scrolls the list and picks nothing.
    if (! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick (itemId);
}

// A separator shows no text: only a 2-pixel line across its middle, ending 5 pixels short of the
// right edge.
void QorCustomComboBox::ClickableLabel::paint (juce::Graphics& g)
{
    if (! isSeparator)
    {
        juce::Label::paint (g);
        return;
    }

    const auto y = (float) (getHeight() / 2);
    // Uses the item's own text colour, darkened.
    g.setColour (findColour (juce::Label::textColourId).darker (0.4f));
    g.drawLine (0.0f, y, (float) (getWidth() - 5), y, 2.0f);
}

//==============================================================================
void QorCustomComboBox::ListContainerComponent::paint (juce::Graphics& g)
{
    // The dot sits in the 20-pixel left margin that showList leaves free of items.
    g.fillAll (findColour (juce::ComboBox::backgroundColourId));

    if (dotY > 0)
    {
        g.setColour (findColour (juce::ComboBox::textColourId));
        g.fillEllipse (6.0f, (float) dotY, 11.0f, 11.0f);
    }
}

//==============================================================================
void QorCustomComboBox::ViewportWithOverlay::paintOverChildren (juce::Graphics& g)
{
    const auto outline = findColour (juce::ComboBox::outlineColourId);

    // A fully transparent black outline colour (ARGB 0) means no outline.
    if (outline.getARGB() != 0)
    {
        g.setColour (outline);
        g.drawRect (getLocalBounds(), 1);
    }

    // No scroll hints while any desktop animation runs, including the list growing or shrinking.
    if (juce::Desktop::getInstance().getAnimator().isAnimating())
        return;

    const auto* content = getViewedComponent();
    const int contentHeight = content != nullptr ? content->getHeight() : 0;
    const int viewY = getViewPositionY();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (findColour (juce::ComboBox::textColourId).withAlpha ((juce::uint8) 0x80));

    // A down arrow shows while content remains below the view; e.g. content 300, view 120 and
    // viewY 0 give 0 < 180. An up arrow shows only once the view has scrolled down.
    if (viewY < contentHeight - getHeight())
        g.drawArrow ({ w - 10.0f, h - 30.0f, w - 10.0f, h - 4.0f }, 2.0f, 10.0f, 10.0f);

    if (viewY > 0)
        g.drawArrow ({ w - 10.0f, 30.0f, w - 10.0f, 4.0f }, 2.0f, 10.0f, 10.0f);
}

//==============================================================================
QorCustomComboBox::QorCustomComboBox (int animationTimeMs, bool shouldDrawArrow, bool isMenuMode)
    : animationTime (animationTimeMs)
    , drawArrow (shouldDrawArrow)
    , menuMode (isMenuMode)
{
    // No scroll bars are shown; vertical scrolling is allowed and horizontal scrolling is not.
    // Dragging anywhere in the list scrolls it.
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Lets globalFocusChanged close the list when the focus moves away; the destructor removes
    // this again.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

QorCustomComboBox::~QorCustomComboBox()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // Pending completion steps hold the combo through safe pointers and do nothing now;
    // the parent must not keep calling a deleted listener or showing a deleted list.
    if (listenedParent != nullptr)
        listenedParent->removeMouseListener (this);

    // Stops the animator from moving or resizing the viewport after this object is gone.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&viewport, false);

    // The viewport is a member but may sit in the parent, so it must leave the parent before it is
    // destroyed.
    if (auto* holder = viewport.getParentComponent())
        holder->removeChildComponent (&viewport);

    // false: the viewport does not own listContainer, which is a member too.
    viewport.setViewedComponent (nullptr, false);
    items.clear();
}

void QorCustomComboBox::addItem (const juce::String& itemText, int itemId, juce::Colour textColour)
{
    // The OwnedArray owns the labels; they join the list container only in showList.
    auto* item = items.add (new ClickableLabel (itemText, itemId));

    if (itemText == "-")
    {
        // A separator gets no onClick, so clicking it selects nothing.
        item->isSeparator = true;
        item->repaint();
    }
    else
    {
        item->onClick = [this] (int id) { itemChosen (id); };
    }

    // The colour is resolved now, so a later change of the combo's text colour does not reach this
    // item.
    item->setColour (juce::Label::textColourId,
                     textColour.getARGB() == 0 ? findColour (juce::ComboBox::textColourId) : textColour);
}

void QorCustomComboBox::clearItems()
{
    items.clear();
}

void QorCustomComboBox::setSelectedId (int itemId)
{
    // Stored even when no item has this id; the face text then stays as it was. onChange is not
    // called here.
    selectedId = itemId;

    for (auto* item : items)
    {
        item->selected = item->itemId == itemId;

        // If several items share the id, the face shows the last one's text.
        if (item->selected)
            text = item->getText();
    }

    repaint();
}

void QorCustomComboBox::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

int QorCustomComboBox::getSelectedItemIndex() const
{
    // Returns the first selected item's index, or -1 when none is selected.
    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i)->selected)
            return i;

    return -1;
}

void QorCustomComboBox::setItemHeight (int height)
{
    // Values of 0 or less are ignored, so the default 0 keeps showList using the combo's own
    // height or width.
    if (height > 0)
        itemHeight = height;
}

void QorCustomComboBox::setItemWidth (int width)
{
    if (width > 0)
        itemWidth = width;
}

void QorCustomComboBox::setForceOpenBelow (bool shouldForceOpenBelow)
{
    forceOpenBelow = shouldForceOpenBelow;
}

void QorCustomComboBox::setFont (const juce::Font& newFont)
{
    font = newFont;

    for (auto* item : items)
        item->setFont (font);

    repaint();
}

void QorCustomComboBox::showList()
{
    auto* parent = getParentComponent();

    // The list lives in the combo's parent: a combo without one has nowhere to open.
    if (parent == nullptr)
        return;

    // E.g. itemHeight 0 and a combo 30 pixels high give items 30 pixels high.
    const int h = itemHeight > 0 ? itemHeight : getHeight();
    const int listWidth = itemWidth > 0 ? itemWidth : getWidth();

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        item->setVisible (true);
        listContainer.addAndMakeVisible (item);
        // Items start at x = 20, which leaves room for the selection dot.
        item->setBounds (20, i * h, listWidth - 20, h);
        // Overrides any font from setFont with a height of h - 10; e.g. h = 30 gives 20.
        item->setFont (juce::Font ((float) (h - 10)));

        if (! menuMode && selectedId > 0)
            listContainer.dotY = h * (getSelectedItemIndex() + 1) - h / 2 - 5;
    }

    listContainer.setSize (listWidth, h * items.size());

    const int y = getY();
    const int parentHeight = parent->getHeight();
    const int listHeight = h * items.size();
    const int spaceBelow = parentHeight - y - h;

    juce::Rectangle<int> start, end;

    // Opens below when there is more room below than above, when the list fits below, or when
    // forced to. E.g. parent 400, y = 300, h = 30 and a list of 150 give spaceBelow 70, so it
    // opens above from top 150.
    if (spaceBelow > y || listHeight < spaceBelow || forceOpenBelow)
    {
        openedAbove = false;
        start = { getX(), y + h, getWidth(), 0 };
        // Below, the final height is clipped at the parent's bottom edge; the viewport scrolls the
        // rest.
        end = { getX(), y + h, listWidth, juce::jmin (parentHeight, y + h + listHeight) - (y + h) };
    }
    else
    {
        openedAbove = true;
        // Above, the top is clamped at 0, so a long list gets clipped and scrolls.
        const int top = juce::jmax (0, y - listHeight);
        start = { getX(), y, getWidth(), 0 };
        end = { getX(), top, listWidth, y - top };
    }

    viewport.setViewedComponent (&listContainer, false);
    viewport.setBounds (start);
    // Scrolls so the selected item is at the top of the view.
    viewport.setViewPosition (0, getSelectedItemIndex() * h);

    parent->addChildComponent (viewport);
    // false: brings the list above its siblings without taking the keyboard focus.
    viewport.toFront (false);

    juce::Desktop::getInstance().getAnimator().animateComponent (&viewport, end, 1.0f, animationTime, false, 0.0,
                                                                 0.0);

    // isOpen stays false until this runs, so outside clicks do not close a list that is still
    // growing.
    DelayedCall::afterDelay (*this, animationTime, [this] { listOpened(); });
}

void QorCustomComboBox::listOpened()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    // If the combo has moved to another parent since the last opening, it stops listening to the
    // old one.
    if (listenedParent != nullptr && listenedParent != parent)
        listenedParent->removeMouseListener (this);

    // true: events from every nested child of the parent reach mouseUp, so a click anywhere in it
    // can close the list.
    parent->addMouseListener (this, true);
    listenedParent = parent;
    isOpen = true;
}

void QorCustomComboBox::hideList()
{
    // A combo that is not on screen leaves the list as it is.
    if (! isShowing())
        return;

    // Shrinks back to the same edge the list grew from: the combo's top when opened above, its
    // bottom otherwise.
    const juce::Rectangle<int> target (getX(), openedAbove ? getY() : getY() + getHeight(), getWidth(), 0);
    juce::Desktop::getInstance().getAnimator().animateComponent (&viewport, target, 1.0f, animationTime, false, 0.0,
                                                                 0.0);

    DelayedCall::afterDelay (*this, animationTime, [this] { removeListFromParent(); });
}

void QorCustomComboBox::removeListFromParent()
{
    if (! isShowing())
        return;

    if (auto* holder = viewport.getParentComponent())
        holder->removeChildComponent (&viewport);

    if (listenedParent != nullptr)
        listenedParent->removeMouseListener (this);

    // Cleared so that reopening and the destructor do not detach the listener a second time.
    listenedParent = nullptr;
    isOpen = false;
}

void QorCustomComboBox::itemChosen (int itemId)
{
    // Selects first, so onChange sees the new id and face text.
    setSelectedId (itemId);
    hideList();
    repaint();

    if (onChange)
        onChange();
}

bool QorCustomComboBox::isPartOfList (const juce::Component* component) const
{
    if (component == nullptr)
        return false;

    // Also covers the item labels, which are children of listContainer.
    return component == &viewport || viewport.isParentOf (component) || component == &listContainer
           || listContainer.isParentOf (component);
}

void QorCustomComboBox::mouseUp (const juce::MouseEvent& e)
{
    // While closed, only a click on the combo itself opens it; events from elsewhere in the parent
    // are ignored.
    if (! isOpen)
    {
        if (e.eventComponent == this)
            showList();

        return;
    }

    // Clicks inside the list are left to the items' own mouseUp, which picks the item.
    if (isPartOfList (e.eventComponent))
        return;

    // Any other click, including one on the combo's face, closes the list.
    hideList();
}

bool QorCustomComboBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    // Only a plain Escape closes the list; Escape with Shift, Ctrl or Alt does not.
    if (isOpen && key.getKeyCode() == juce::KeyPress::escapeKey
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
        hideList();

    // Reports every key it receives as used, including keys it does nothing with.
    return true;
}

void QorCustomComboBox::globalFocusChanged (juce::Component* focusedComponent)
{
    // Ignored while any desktop animation runs; otherwise, focus moving anywhere but the combo or
    // its list closes the list.
    if (isShowing() && isOpen && focusedComponent != this && ! isPartOfList (focusedComponent)
        && ! juce::Desktop::getInstance().getAnimator().isAnimating())
        hideList();
}

// The viewport and the container live in the parent, not inside the combo, so findColour on them
// cannot reach the combo's colours; they are copied over instead.
void QorCustomComboBox::colourChanged()
{
    listContainer.setColour (juce::ComboBox::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    listContainer.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    viewport.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    viewport.setColour (juce::ComboBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
}

void QorCustomComboBox::paint (juce::Graphics& g)
{
    // In menu mode the combo draws nothing and serves only as a click area.
    if (menuMode)
        return;

    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (findColour (juce::Label::backgroundColourId));
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (findColour (juce::ComboBox::textColourId));

    if (drawArrow)
    {
        const int m = h / 2;
        juce::Path arrow;
        // A V shape 14 pixels wide, centred 20 pixels from the right edge; e.g. h = 30 gives
        // points at y 13, 18 and 13.
        arrow.startNewSubPath ((float) (w - 27), (float) (m - 2));
        arrow.lineTo ((float) (w - 20), (float) (m + 3));
        arrow.lineTo ((float) (w - 13), (float) (m - 2));
        g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The member font's height is overwritten on every paint: h - 8, but at least 8, so h = 30
    // gives 22.
    font.setHeight ((float) juce::jmax (h - 8, 8));
    g.setFont (font);
    // Inset by 2 pixels, one line, centred vertically and placed at the left.
    g.drawFittedText (text, 2, 2, w - 4, h - 4, juce::Justification::verticallyCentred, 1);
}
