/*
 * Draws a flat rounded button whose face and caption colours follow the on state; mouseUp, not
 * juce::Button's click path, decides clicks, flips toggles and repaints afterwards.
 */
#include "widgets/SquareButton.h"

namespace
{
const juce::Colour kFaceOff { 0xff404244 };
const juce::Colour kFaceOn { 0xfffffafa };
const juce::Colour kTextOff { 0xffffffff };
const juce::Colour kTextOn { 0xff000000 };
const juce::Colour kTextDisabled { 0xff808080 };
} // namespace

SquareButton::SquareButton (const juce::String& caption, int mode)
    : juce::Button (caption)
{
    setButtonText (caption);
    // Keys go to the owner (the dialog handles Return and Escape itself).
    setWantsKeyboardFocus (false);
    setButtonMode (mode);
}

void SquareButton::setButtonMode (int mode)
{
    buttonMode = mode;

    if (mode == pushMode)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SquareButton::mouseUp (const juce::MouseEvent& e)
{
    // The pressed look of juce::Button is not drawn, but its state is kept tidy.
    setState (isMouseOver (true) ? buttonOver : buttonNormal);

    // A release after dragging, or on a disabled button, only resets the state set above.
    if (! isEnabled() || e.mouseWasDraggedSinceMouseDown())
        return;

    if (buttonMode == toggleMode)
        isOn = isOn != 0 ? 0 : 1;

    // onClick may delete this button, for example by closing its dialog; the safe pointer then
    // turns null, so the repaint is skipped.
    juce::Component::SafePointer<SquareButton> safeThis (this);

    if (onClick)
        onClick (e);

    if (safeThis != nullptr)
        repaint();
}

void SquareButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (isOn != 0 ? kFaceOn : kFaceOff);
    g.fillRoundedRectangle (bounds, 2.0f);

    // Caption height is 60% of the button height capped at 14: a 20 px button gets 12, a 30 px one
    // gets 14.
    g.setFont (g.getCurrentFont().withHeight (juce::jmin (0.6f * (float) getHeight(), 14.0f)));

    if (! isEnabled())
        g.setColour (kTextDisabled);
    else
        g.setColour (isOn != 0 ? kTextOn : kTextOff);

    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
