/*
 * A full-size overlay that fades in a prompt label, a text field with a round clear button and an
 * OK button, and later fades out. showEditor lays out and recreates these parts on every call,
 * placing them relative to the overlay's current size, so the overlay must already be sized.
 * Return or OK passes the text to onCommit and then fades out; Escape, or a click anywhere outside
 * the field, only fades out. Keyboard focus is taken after a delay through DelayedCall, which
 * skips the step if the overlay has been deleted by then.
 */
#include "widgets/MobileStyleTextEditor.h"

#include "widgets/DelayedCall.h"

#include <cmath>

//==============================================================================
MobileStyleTextEditor::TextEditorWithClearButton::TextEditorWithClearButton()
    : juce::TextEditor ({}, 0)
{
}

void MobileStyleTextEditor::TextEditorWithClearButton::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto side = juce::jmax (h - 12.0f, 0.0f);
    // The clear button is a square inset 6 pixels at the right end. A 300 x 40 editor gives a
    // 28-pixel square at x 266, leaving 6 pixels on the right.
    clearButtonBounds = { w - h + 6.0f, 6.0f, side, side };

    juce::TextEditor::resized();
}

void MobileStyleTextEditor::TextEditorWithClearButton::paint (juce::Graphics& g)
{
    // Full contrast makes the circle black or white against the field background, and the cross
    // the opposite of the circle.
    const auto circle = findColour (juce::TextEditor::backgroundColourId).contrasting (1.0f);
    g.setColour (circle);
    g.fillEllipse (clearButtonBounds);

    const auto x = clearButtonBounds.getX();
    const auto y = clearButtonBounds.getY();
    // The cross keeps a 5-pixel margin inside the circle, so a circle of 10 pixels or less gives a
    // zero-length cross.
    const auto dx = juce::jmax (clearButtonBounds.getWidth() - 10.0f, 0.0f);
    const auto dy = juce::jmax (clearButtonBounds.getHeight() - 10.0f, 0.0f);

    g.setColour (circle.contrasting (1.0f));
    g.drawLine (x + 5.0f, y + 5.0f, x + 5.0f + dx, y + 5.0f + dy, 1.5f);
    g.drawLine (x + 5.0f + dx, y + 5.0f, x + 5.0f, y + 5.0f + dy, 1.5f);

    getLookAndFeel().fillTextEditorBackground (g, getWidth(), getHeight(), *this);
}

void MobileStyleTextEditor::TextEditorWithClearButton::mouseUp (const juce::MouseEvent& e)
{
    // A release inside the circle empties the field without a change notification; the base still
    // handles the release.
    if (clearButtonBounds.toNearestInt().contains (e.getPosition()))
        setText ({}, false);

    juce::TextEditor::mouseUp (e);
}

//==============================================================================
MobileStyleTextEditor::MobileStyleTextEditor (int maxLength, const juce::String& allowed)
    : promptLabel ({}, {})
    , hintLabel ({}, {})
    , maxTextLength (maxLength)
    , allowedCharacters (allowed)
{
    setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000));
}

MobileStyleTextEditor::~MobileStyleTextEditor()
{
    // Stops any fade still running on this overlay before it is destroyed.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void MobileStyleTextEditor::showEditor (bool show, const juce::String& prompt, const juce::String& text,
                                        int editorWidth, int height)
{
    if (! show)
    {
        hideOverlay();
        return;
    }

    const auto h = (float) height;
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 0.85f * h, juce::Font::plain);

    addAndMakeVisible (promptLabel);
    promptLabel.setText (prompt, juce::dontSendNotification);
    // The label is as wide as the prompt in this font, rounded up, and one row high.
    promptLabel.setSize ((int) std::ceil (font.getStringWidthFloat (prompt)), height);
    promptLabel.setFont (font);
    // Centres are fractions of the overlay's size: the prompt sits 5% down, and the field 16% down
    // and slightly left of centre.
    promptLabel.setCentreRelative (0.5f, 0.05f);
    // The label passes clicks through, so a click on it reaches mouseUp and closes the overlay.
    promptLabel.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (textField);
    textField.setInputRestrictions (maxTextLength, allowedCharacters);
    textField.setSize (editorWidth, height);
    textField.setFont (font);
    textField.setCentreRelative (0.46f, 0.16f);

    // Both colours come from the look and feel, not from the overlay's own colours.
    const auto lookAndFeelBackground = getLookAndFeel().findColour (juce::Label::backgroundColourId);
    textField.setColour (juce::TextEditor::backgroundColourId, lookAndFeelBackground);
    textField.setColour (juce::TextEditor::textColourId, lookAndFeelBackground.contrasting (1.0f));

    textField.onReturnKey = [this] { commitEdit(); };
    textField.onEscapeKey = [this] { cancelEdit(); };
    textField.setText (text, false);

    DelayedCall::afterDelay (*this, kFocusDelayMs, [this] { focusEditor(); });

    // Each call creates a new button that replaces the one from any previous call.
    okButton = std::make_unique<juce::TextButton> ("OK");
    addAndMakeVisible (*okButton);
    // The OK button sits 5 pixels to the right of the field, 80 pixels wide and as tall as the
    // field.
    okButton->setBounds (textField.getX() + textField.getWidth() + 5, textField.getY(), 80, textField.getHeight());
    okButton->onClick = [this] { commitEdit(); };
    okButton->setColour (juce::TextButton::buttonColourId, lookAndFeelBackground);

    juce::Desktop::getInstance().getAnimator().fadeIn (this, kFadeMs);
}

void MobileStyleTextEditor::setHint (const juce::String& hint)
{
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::italic);

    addAndMakeVisible (hintLabel);
    hintLabel.setText (hint, juce::dontSendNotification);
    // The hint uses a fixed 15-point italic font in a label 160 pixels tall, centred 25% down.
    hintLabel.setSize ((int) std::ceil (font.getStringWidthFloat (hint)), 160);
    hintLabel.setFont (font);
    hintLabel.setCentreRelative (0.5f, 0.25f);
    hintLabel.setInterceptsMouseClicks (false, false);
}

void MobileStyleTextEditor::commitEdit()
{
    juce::Component::SafePointer<MobileStyleTextEditor> safeThis (this);

    if (onCommit)
        onCommit (textField.getText());

    // The owner may have deleted the overlay from inside onCommit.
    if (safeThis != nullptr)
        hideOverlay();
}

void MobileStyleTextEditor::cancelEdit()
{
    hideOverlay();
}

void MobileStyleTextEditor::hideOverlay()
{
    juce::Desktop::getInstance().getAnimator().fadeOut (this, kFadeMs);
}

void MobileStyleTextEditor::focusEditor()
{
    textField.setVisible (true);

    // Only a field on the screen can take the keyboard focus.
    if (textField.isShowing())
        textField.grabKeyboardFocus();
}

void MobileStyleTextEditor::mouseUp (const juce::MouseEvent& e)
{
    // A release inside the field's bounds keeps the overlay open; any other release that reaches
    // the overlay fades it out.
    if (textField.getBounds().contains (e.getPosition()))
        return;

    hideOverlay();
}

void MobileStyleTextEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));
}
