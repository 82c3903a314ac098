#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

/** A full-area overlay that asks for one line of text: a large prompt, an optional
    hint line, a text field with a round clear button and an OK button.

    The owner sets its bounds, its background colour (Label::backgroundColourId on the
    overlay), onCommit and, when wanted, the hint, then calls showEditor. Return or OK
    hand the text to onCommit; Escape or a click on the background close it without.
*/
class MobileStyleTextEditor : public juce::Component
{
public:
    /** The single-line text field with a round clear button drawn at its right end. */
    class TextEditorWithClearButton : public juce::TextEditor
    {
    public:
        TextEditorWithClearButton();

        juce::Rectangle<float> getClearButtonBounds() const noexcept { return clearButtonBounds; }

        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Rectangle<float> clearButtonBounds;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditorWithClearButton)
    };

    static constexpr int kFocusDelayMs = 250;
    static constexpr int kFadeMs = 200;

    MobileStyleTextEditor (int maxTextLength, const juce::String& allowedCharacters);
    ~MobileStyleTextEditor() override;

    /** Shows the overlay with a prompt, a start text and the text field's size, or hides
        it (show = false; the other arguments are not used then). */
    void showEditor (bool show, const juce::String& prompt = "Enter: ", const juce::String& text = {},
                     int editorWidth = 200, int height = 36);

    /** Sets and shows the hint line below the prompt. */
    void setHint (const juce::String& hint);

    /** Hands the text to onCommit (when set) and hides the overlay. */
    void commitEdit();

    /** Hides the overlay without onCommit. */
    void cancelEdit();

    /** Called with the text field's text on Return or OK. */
    std::function<void (const juce::String&)> onCommit;

    TextEditorWithClearButton& getTextField() noexcept { return textField; }
    juce::Label& getPromptLabel() noexcept { return promptLabel; }
    juce::Label& getHintLabel() noexcept { return hintLabel; }
    juce::TextButton* getOkButton() const noexcept { return okButton.get(); }

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void hideOverlay();
    void focusEditor();

    juce::Label promptLabel;
    juce::Label hintLabel;
    TextEditorWithClearButton textField;
    std::unique_ptr<juce::TextButton> okButton;
    int maxTextLength = 0;
    juce::String allowedCharacters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MobileStyleTextEditor)
};
