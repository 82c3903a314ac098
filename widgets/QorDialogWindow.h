#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/SquareButton.h"

/** The editor's in-window message dialog: a 400 x 200 panel with a grey title bar,
    a message text and OK / Cancel buttons, shown in one of five types and answering
    through onResult (true = OK, false = Cancel or Escape).

    The owner adds it hidden as a child and reuses it: every showDialog replaces the
    content and the callback, hideDialog hides it without an answer. Both may be
    called from another thread; they take the message-manager lock.
*/
class QorDialogWindow : public juce::Component
    , public juce::KeyListener
    , private juce::Timer
{
public:
    enum DialogType
    {
        info = 0,
        autoClose = 1,
        error = 2,
        okCancel = 3,
        busy = 4
    };

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;
    static constexpr int kAutoCloseIntervalMs = 33;
    static constexpr int kBusyIntervalMs = 40;
    static constexpr int kFadeMs = 150;

    QorDialogWindow();
    ~QorDialogWindow() override;

    /** Shows the dialog with a type (DialogType), a title, a message and the callback
        for the answer, replacing whatever it showed before. */
    void showDialog (int dialogType, juce::String title, juce::String text, std::function<void (bool)> onResult);

    /** Hides the dialog without calling onResult. */
    void hideDialog();

    /** The answer of the user: true for OK or Return, false for Cancel or Escape. */
    std::function<void (bool)> onResult;

    int getDialogType() const noexcept { return dialogType; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    float getProgress() const noexcept { return progress; }
    float getProgressStep() const noexcept { return progressStep; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    SquareButton& getOkButton() noexcept { return *okButton; }
    SquareButton& getCancelButton() noexcept { return *cancelButton; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** One step of the countdown or of the pendulum; the timer calls it. */
    void timerCallback() override;

private:
    void okClicked (const juce::MouseEvent&);
    void cancelClicked (const juce::MouseEvent&);
    void finishWith (bool result);

    std::unique_ptr<SquareButton> okButton;
    std::unique_ptr<SquareButton> cancelButton;
    int dialogType = -1;
    juce::String title;
    juce::String message;
    juce::Colour backgroundColour { 0x00000000 };
    float progress = 0.0f;
    float progressStep = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorDialogWindow)
};
