/*
 * Draws a toggle button as a fixed 80-pixel rocker whose toggled half carries the current caption,
 * and flips its own toggle state on mouse release.
 */
#include "widgets/QorRockerSwitch.h"

QorRockerSwitch::QorRockerSwitch (const juce::String& name)
    : juce::ToggleButton (name)
{
    repaint();
}

void QorRockerSwitch::setColours (juce::Colour background, juce::Colour switchCol, juce::Colour caption)
{
    backgroundColour = background;
    switchColour = switchCol;
    textColour = caption;
    repaint();
}

void QorRockerSwitch::setLabels (const juce::String& offCaption, const juce::String& onCaption)
{
    // There is no repaint here, so new captions show at the next paint.
    offLabel = offCaption;
    onLabel = onCaption;
}

juce::Path QorRockerSwitch::getShadowShape() const
{
    juce::Path shape;
    // The width is kRockerWidth whatever the component's own width is.
    shape.addRectangle (0.0f, 0.0f, (float) kRockerWidth, (float) getHeight());
    return shape;
}

void QorRockerSwitch::mouseUp (const juce::MouseEvent& e)
{
    // The press look of juce::Button is not drawn, but its state is kept tidy.
    setState (isMouseOver (true) ? buttonOver : buttonNormal);

    if (e.mods.isRightButtonDown())
        return;

    setToggleState (! getToggleState(), juce::sendNotification);
}

void QorRockerSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const int h = getHeight();
    constexpr int half = kRockerWidth / 2;

    // The caption is 0.75 of the height, at most 15: a switch 30 pixels high gets 15 and one 16
    // high gets 12.
    g.setFont (juce::jmin (0.75f * (float) h, 15.0f));

    const bool dimmed = ! isEnabled();

    // A disabled switch draws everything at half opacity through a single layer.
    if (dimmed)
        g.beginTransparencyLayer (0.5f);

    g.fillAll (backgroundColour);

    g.setColour (switchColour);
    g.drawRect (0, 0, kRockerWidth, h, 1);

    // Off fills the left 40 pixels and on fills the right 40, starting at x 40.
    const juce::Rectangle<int> activeHalf (getToggleState() ? half : 0, 0, half, h);
    g.fillRect (activeHalf);
    g.setColour (textColour);
    g.drawText (getToggleState() ? onLabel : offLabel, activeHalf, juce::Justification::centred, true);

    if (dimmed)
        g.endTransparencyLayer();
}
