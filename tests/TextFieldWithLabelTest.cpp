/*
 * Checks TextFieldWithLabel. It lays out a caption and a single-line editor side by side from the
 * given widths and height, and names both from the component id. Editor events reach the owner
 * only through onTextChange, onReturnKey, onEscapeKey and onFocusLost. Before each check the test
 * delivers the posted messages, so that notifications sent later have arrived.
 */
#include <gtest/gtest.h>

#include "widgets/TextFieldWithLabel.h"
#include "TestSupport.h"

using namespace kestrum::test;

TEST (TextFieldWithLabel, CaptionAndEditorSideBySide)
{
    // The font height is fixed per row: 24 for a height of 30, and 8 for heights of 12 and 14. A
    // caption width of 0 still leaves the caption visible.
    const struct
    {
        int captionWidth, editorWidth, height;
        float font;
    } cases[] = { { 80, 200, 30, 24.0f }, { 40, 60, 12, 8.0f }, { 0, 100, 14, 8.0f } };

    for (const auto& c : cases)
    {
        TextFieldWithLabel field ("Name", "Name:", {}, c.captionWidth, c.editorWidth, c.height);
        EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (0, 0, c.captionWidth + c.editorWidth, c.height));
        EXPECT_EQ (field.getComponentID(), "Name");

        EXPECT_EQ (field.getCaption().getName(), "lbl_Name");
        EXPECT_EQ (field.getCaption().getText(), "Name:");
        EXPECT_EQ (field.getCaption().getBounds(), juce::Rectangle<int> (0, 0, c.captionWidth, c.height));
        EXPECT_EQ (field.getCaption().getFont().getHeight(), c.font);
        EXPECT_TRUE (field.getCaption().isVisible());

        EXPECT_EQ (field.getEditor().getName(), "txe_Name");
        // The editor starts where the caption ends, at x = caption width.
        EXPECT_EQ (field.getEditor().getBounds(), juce::Rectangle<int> (c.captionWidth, 0, c.editorWidth, c.height));
        EXPECT_EQ (field.getEditor().getFont().getHeight(), c.font);
        EXPECT_FALSE (field.getEditor().isMultiLine());
        EXPECT_EQ (field.getEditor().getPasswordCharacter(), 0u);
        EXPECT_EQ (field.getEditor().findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
        EXPECT_EQ (field.getEditor().findColour (juce::TextEditor::outlineColourId), juce::Colour (0xffadd8e6));
        EXPECT_EQ (field.getEditor().findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xffffffff));
    }
}

TEST (TextFieldWithLabel, EditorEventsReachTheOwnerOnlyThroughItsCallbacks)
{
    TextFieldWithLabel field ("Name", "Name:", "ab", 80, 200, 30);
    juce::StringArray texts;
    int returns = 0, escapes = 0, focusLosses = 0;
    field.onTextChange = [&] (const juce::String& t) { texts.add (t); };
    field.onReturnKey = [&] { ++returns; };
    field.onEscapeKey = [&] { ++escapes; };
    field.onFocusLost = [&] { ++focusLosses; };

    // The text given to the constructor is no change of the user's.
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (texts.isEmpty());
    EXPECT_EQ (field.getEditor().getText(), "ab");

    auto& editor = field.getEditor();
    editor.moveCaretToEnd();
    editor.insertTextAtCaret ("c");
    EXPECT_TRUE (deliverPostedMessages());
    // Inserting at the caret produces exactly one change, which reports the whole new text.
    EXPECT_EQ (texts, juce::StringArray ("abc"));

    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    editor.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (returns, 1);
    EXPECT_EQ (escapes, 1);
    EXPECT_EQ (focusLosses, 1);
    // Return, Escape and focus loss each reach their own callback once and add no text change.
    EXPECT_EQ (texts.size(), 1);
}

TEST (TextFieldWithLabel, EventsWithoutCallbacksAreDropped)
{
    // With no callbacks set, the events are dropped and Return leaves the typed text as it is.
    TextFieldWithLabel field ("Name", "Name:", {}, 80, 200, 30);
    field.getEditor().insertTextAtCaret ("x");
    field.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (field.getEditor().getText(), "x");
}
