/*
 * Lays out a caption and an editor in one fixed row sized from the constructor, and forwards the
 * editor's events to the wrapper's own callbacks. Each forwarding lambda reads the wrapper's
 * callback when the event fires, so the owner may set or replace the callbacks after construction.
 */
#include "widgets/TextFieldWithLabel.h"

TextFieldWithLabel::TextFieldWithLabel (const juce::String& id, const juce::String& captionText,
                                        const juce::String& text, int captionWidth, int editorWidth, int height)
    : caption ("lbl_" + id, captionText)
    , editor ("txe_" + id)
{
    setSize (captionWidth + editorWidth, height);
    setComponentID (id);

    // Font height is the row height less 6, at least 8: a 24 px row gives 18, a 10 px row gives 8.
    const juce::Font font ((float) juce::jmax (8, height - 6));

    caption.setBounds (0, 0, captionWidth, height);
    caption.setFont (font);
    addAndMakeVisible (caption);

    editor.setBounds (captionWidth, 0, editorWidth, height);
    editor.setFont (font);
    editor.setScrollbarsShown (false);
    editor.setText (text, true); // no callback is connected yet
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffadd8e6));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (editor);

    editor.onTextChange = [this] {
        if (onTextChange)
            onTextChange (editor.getText());
    };
    editor.onReturnKey = [this] {
        if (onReturnKey)
            onReturnKey();
    };
    editor.onEscapeKey = [this] {
        if (onEscapeKey)
            onEscapeKey();
    };
    editor.onFocusLost = [this] {
        if (onFocusLost)
            onFocusLost();
    };
}
