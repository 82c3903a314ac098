#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** A caption and a single-line text editor side by side, the editor's events handed to
    the owner through callbacks (each called only when set).

    Message thread only. The component's size comes from the constructor; its children
    are placed once there. The caption is named "lbl_" + id and the editor "txe_" + id.
*/
class TextFieldWithLabel : public juce::Component
{
public:
    TextFieldWithLabel (const juce::String& id, const juce::String& captionText, const juce::String& text,
                        int captionWidth, int editorWidth, int height);

    /** Called with the editor's whole text after each change by the user. */
    std::function<void (const juce::String&)> onTextChange;
    std::function<void()> onReturnKey;
    std::function<void()> onEscapeKey;
    std::function<void()> onFocusLost;

    juce::Label& getCaption() noexcept { return caption; }
    juce::TextEditor& getEditor() noexcept { return editor; }

private:
    juce::Label caption;
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldWithLabel)
};
