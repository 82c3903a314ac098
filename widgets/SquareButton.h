#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat, rounded push or toggle button with a centred caption.

    It reports a completed click (press and release without dragging) only through
    onClick; JUCE's own button click machinery and listeners are not used. In toggle
    mode each click flips the on state first.
*/
class SquareButton : public juce::Button
{
public:
    enum Mode
    {
        toggleMode = 0,
        pushMode = 1
    };

    SquareButton (const juce::String& text, int buttonMode);

    /** 0 = toggle (each click flips the on state), 1 = push (pointing-hand cursor). */
    void setButtonMode (int mode);
    int getButtonMode() const noexcept { return buttonMode; }

    /** 1 while a toggle-mode button is on, else 0. */
    int getIsOn() const noexcept { return isOn; }

    /** Called with the mouse event of each completed click; empty by default. This hides
        juce::Button::onClick on purpose: the button reports through this one only. */
    std::function<void (const juce::MouseEvent&)> onClick;

    void mouseUp (const juce::MouseEvent& e) override;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    int buttonMode = pushMode;
    int isOn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SquareButton)
};
