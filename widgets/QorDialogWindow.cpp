/*
 * Shows a reusable in-window dialog of one of five types and reports the answer through onResult.
 * showDialog sets the type, text and callback, lays out the buttons for the type, fades the panel
 * in and makes it modal. OK, Cancel, Return and Escape all go through finishWith, which hides the
 * panel before calling the callback. A timer drives the two animated types: autoClose shrinks a
 * bar across the title bar until the dialog hides itself, and busy swings a pendulum until
 * hideDialog stops it.
 */
#include "widgets/QorDialogWindow.h"

#include <cmath>

namespace
{
const juce::Colour kErrorBody { 0xfac02020 };
const juce::Colour kTitleBar { 0xffa0a0a0 };
const juce::Colour kText { 0xfffafafa };
const juce::Colour kCountdown { 0x80ffffff };

constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 30;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
} // namespace

QorDialogWindow::QorDialogWindow()
{
    setSize (kWidth, kHeight);
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    okButton = std::make_unique<SquareButton> ("OK", SquareButton::pushMode);
    addAndMakeVisible (*okButton);

    cancelButton = std::make_unique<SquareButton> ("Cancel", SquareButton::pushMode);
    addChildComponent (*cancelButton);
    // Cancel is added hidden with fixed bounds (x 240 in a 400-wide panel), and only okCancel
    // shows it; the OK button is placed afresh by each showDialog.
    cancelButton->setBounds (getWidth() - 160, getHeight() - 40, kButtonWidth, kButtonHeight);

    okButton->onClick = [this] (const juce::MouseEvent& e) { okClicked (e); };
    cancelButton->onClick = [this] (const juce::MouseEvent& e) { cancelClicked (e); };

    // Integer arithmetic on purpose: 400 / 150 gives a step of 2 pixels.
    progressStep = (float) (getWidth() / 150);
}

QorDialogWindow::~QorDialogWindow()
{
    // Stops the animation so no timer callback runs while the dialog is being destroyed.
    stopTimer();
    removeKeyListener (this);
}

void QorDialogWindow::showDialog (int newType, juce::String newTitle, juce::String text,
                                  std::function<void (bool)> newOnResult)
{
    dialogType = newType;
    title = std::move (newTitle);
    message = std::move (text);
    onResult = std::move (newOnResult);
    progress = 0.0f;

    backgroundColour = findColour (juce::AlertWindow::backgroundColourId);

    // Everything that touches components holds the message-manager lock (the caller may be
    // another thread); the accessibility text notifies the accessibility clients too.
    const juce::MessageManagerLock lock;
    setDescription ("Alert window: " + title + "Text: " + message);

    okButton->setVisible (true);

    // Leaving any earlier modal state and stopping an earlier timer lets the new type start from
    // scratch; otherwise a running countdown or pendulum would keep going under the new content.
    if (isCurrentlyModal (true))
        exitModalState (0);

    if (isTimerRunning())
        stopTimer();

    const int w = getWidth();
    const int h = getHeight();
    const juce::Rectangle<int> centredOk ((w - kButtonWidth) / 2, h - 40, kButtonWidth, kButtonHeight);

    switch (dialogType)
    {
        case info:
            okButton->setBounds (centredOk);
            cancelButton->setVisible (false);
            break;
        case autoClose:
            okButton->setBounds (centredOk);
            cancelButton->setVisible (false);
            startTimer (kAutoCloseIntervalMs);
            break;
        case error:
            okButton->setBounds (centredOk);
            cancelButton->setVisible (false);
            backgroundColour = kErrorBody;
            break;
        case okCancel:
            okButton->setBounds (40, h - 40, kButtonWidth, kButtonHeight);
            cancelButton->setVisible (true);
            break;
        case busy:
            okButton->setVisible (false);
            cancelButton->setVisible (false);
            startTimer (kBusyIntervalMs);
            break;
        // An unknown type keeps the OK button's earlier bounds and the Cancel button's earlier
        // visibility.
        default:
            break;
    }

    repaint();

    if (getParentComponent() != nullptr)
        centreWithSize (getWidth(), getHeight());

    juce::Desktop::getInstance().getAnimator().fadeIn (this, kFadeMs);
    toFront (true);

    // Only a dialog on the screen can take the keyboard focus (not one in a minimised
    // window, or one drawn off-screen).
    if (! isCurrentlyModal (false))
        enterModalState (isShowing(), nullptr, false);
}

void QorDialogWindow::hideDialog()
{
    const juce::MessageManagerLock lock;

    juce::Desktop::getInstance().getAnimator().fadeOut (this, kFadeMs);

    if (isCurrentlyModal (true))
        exitModalState (0);

    if (isTimerRunning())
        stopTimer();
}

void QorDialogWindow::finishWith (bool result)
{
    // Hiding comes before the callback, so a callback that calls showDialog again is not undone by
    // this hide.
    hideDialog();

    // A copy, so that a callback which shows the dialog again may replace onResult.
    if (auto callback = onResult)
        callback (result);
}

void QorDialogWindow::okClicked (const juce::MouseEvent&)
{
    finishWith (true);
}

void QorDialogWindow::cancelClicked (const juce::MouseEvent&)
{
    finishWith (false);
}

void QorDialogWindow::mouseDown (const juce::MouseEvent&)
{
    toFront (true);
}

bool QorDialogWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());

    // Keys held with Shift, Ctrl or Alt are ignored here.
    if (plain && key.isKeyCode (juce::KeyPress::returnKey))
        finishWith (true);
    else if (plain && key.isKeyCode (juce::KeyPress::escapeKey))
        finishWith (false);

    // The key travels on to the components behind the dialog.
    return false;
}

void QorDialogWindow::timerCallback()
{
    if (dialogType == autoClose)
    {
        // With the step of 2 pixels the bar reaches the 400-pixel width after 200 ticks of 33 ms,
        // about 6.6 seconds; the dialog then hides without calling onResult.
        progress += progressStep;

        if (progress >= (float) getWidth())
        {
            stopTimer();
            hideDialog();
        }

        repaint();
    }
    else if (dialogType == busy)
    {
        progress += 0.2f;

        // Wrapping by a full turn keeps the angle within (-pi, pi], where the sine repeats, so the
        // swing continues smoothly.
        if (progress > kPi)
            progress -= kTwoPi;

        repaint();
    }
}

void QorDialogWindow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto wf = (float) w;
    const auto hf = (float) h;

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, wf, hf, 5.0f);

    g.setColour (kTitleBar);
    g.fillRoundedRectangle (2.0f, 2.0f, wf - 4.0f, 30.0f, 5.0f);

    g.setColour (kText);
    g.setFont (22.0f);
    g.drawText (title, juce::Rectangle<int> (6, 4, w - 12, 30), juce::Justification::centredLeft, true);

    if (dialogType == busy)
    {
        const float s = std::sin (progress);
        // The ball swings between x 160 and 240 (the centre 200 plus or minus 20 percent) and
        // rises from y 180 to 170 at either end, hanging from the point (200, 100).
        const float endX = (wf / 2.0f) * (1.0f + 0.2f * s);
        const float endY = (hf - 20.0f) - 10.0f * s * s;
        g.drawLine ((float) (w / 2), 100.0f, endX, endY, 5.0f);
        g.fillEllipse (endX - 20.0f, endY - 20.0f, 40.0f, 40.0f);
    }
    else if (dialogType == autoClose)
    {
        g.setColour (kCountdown);

        // The bar starts at full width and shrinks from the right by progress, so it vanishes as
        // the countdown ends.
        if (wf - progress > 0.0f)
            g.fillRoundedRectangle (2.0f, 2.0f, wf - progress, 30.0f, 5.0f);
    }

    g.setColour (kText);
    g.setFont (16.0f);
    g.drawMultiLineText (message, 10, 60, w - 20, juce::Justification::left, 0.0f);
}
