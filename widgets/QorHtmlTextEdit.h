#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "widgets/PictureStore.h"

/** Read-only, scrollable view of a page written in a small subset of HTML: styled text in an
    inner juce::TextEditor, clickable links kept as character ranges, inline pictures taken from
    the embedded files (decoded through the PictureStore shared with the layout), text search and an optional mobile style in which the whole text surface
    is as tall as its content and scrolls by dragging.

    One page = clear() followed by setHtml(); a further setHtml() appends. Message thread only. */
class QorHtmlTextEdit : public juce::Component
{
public:
    /** One link of the page on show: its target as written and the characters [start, end) of
        its text in the text editor. */
    struct LinkRange
    {
        juce::String href;
        juce::Range<int> range;
    };

    /** What one insertion put into the text editor: the characters it covers and the font and
        text colour the text editor gave them. Kept for inspection of a rendered page. */
    struct StyledRun
    {
        juce::Range<int> range;
        juce::Font font;
        juce::Colour colour;
    };

    QorHtmlTextEdit();
    ~QorHtmlTextEdit() override;

    /** Empties the view (text, links, pictures, search); with resetStyle also restores white
        "Verdana" 18 on black. */
    void clear (bool resetStyle);

    /** Renders html and appends it to what the view shows. */
    void setHtml (juce::String html);

    /** Applies the value of a span's style attribute to the style of the following text. */
    void applyStyleAttribute (juce::String style);

    juce::TextEditor& getTextEditor() noexcept { return *textEditor; }

    void setBackgroundColour (juce::Colour colour);
    void setShowUrlHints (bool shouldShow);
    void setMobileStyle (bool on);

    /** Finds and selects the next occurrence of text after the previous hit, wrapping to the
        start once; an empty text clears the search and the selection. */
    bool findText (const juce::String& text);

    /** The text editor's font for the following text becomes (fontName, fontSize, styleFlags);
        a typeface that is not installed is replaced by the default sans-serif one. */
    void applyCurrentFont();

    /** name when that typeface is installed (or is one of JUCE's placeholder names), otherwise
        the default sans-serif typeface name. */
    static juce::String getInstalledTypefaceName (const juce::String& name);

    /** True for a link target that may be handed to the system's web browser: an absolute
        http or https address with a host, made only of characters that URLs allow, and none of
        those a shell would act on inside double quotes. */
    static bool isSafeWebLink (const juce::String& href);

    const juce::Array<LinkRange>& getLinks() const noexcept { return links; }
    const juce::OwnedArray<juce::ImageComponent>& getImages() const noexcept { return images; }
    const juce::Array<StyledRun>& getStyledRuns() const noexcept { return styledRuns; }
    int getContentHeight() const noexcept { return contentHeight; }
    int getInsertPosition() const noexcept { return insertPosition; }
    juce::String getFontName() const { return fontName; }
    float getFontSize() const noexcept { return fontSize; }
    int getStyleFlags() const noexcept { return styleFlags; }
    juce::Colour getTextColour() const noexcept { return textColour; }
    bool isHintVisible() const noexcept { return hintVisible; }
    juce::String getHintText() const { return hintText; }
    juce::Rectangle<int> getHintBounds() const { return { hintPosition.x, hintPosition.y, hintWidth, 25 }; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Called with the href of a clicked link that does not begin with "http". */
    std::function<void (const juce::String&)> onLinkClicked;

    /** The text of the last findText. */
    juce::String lastSearch;

    std::unique_ptr<juce::TextEditor> textEditor;
    std::unique_ptr<juce::Component> cover;
    juce::Viewport viewport;

    bool mobileStyle = false;

protected:
    /** Opens a web link that isSafeWebLink accepted in the system's default browser. */
    virtual void openWebLink (const juce::String& href);

    /** Looks up an embedded file by resource name; nullptr and size 0 when there is none. */
    virtual const char* findEmbeddedFile (const juce::String& resourceName, int& sizeInBytes);

private:
    struct ParserState;

    void processTag (const juce::String& tag, ParserState& state);
    void resolveEntity (const juce::String& name);
    void insertImage (const juce::String& tag, ParserState& state);
    void insertText (const juce::String& text);
    void commitPendingText();
    void setEditorTextColour (juce::Colour colour);
    const LinkRange* findLinkAt (const juce::MouseEvent& e) const;
    juce::Component* getTextSurface() const;

    int insertPosition = 0;
    int searchPosition = 0;
    juce::String fontName{ "Verdana" };
    juce::String savedFontName{ "Verdana" };
    float fontSize = 18.0f;
    float savedFontSize = 18.0f;
    int styleFlags = 0;
    juce::Colour textColour{ 0xffffffff };
    juce::Colour savedTextColour{ 0xffffffff };
    const juce::Colour linkColour{ 0xffffff00 };
    bool showUrlHints = true;
    int contentHeight = 0;
    bool hintVisible = false;
    juce::String hintText;
    juce::Point<int> hintPosition;
    juce::Font hintFont{ "Arial", 14.0f, juce::Font::plain };
    int hintWidth = 100;
    juce::SharedResourcePointer<PictureStore> pictures;
    juce::OwnedArray<juce::ImageComponent> images;
    juce::String currentHref;
    juce::Range<int> currentLinkRange;
    juce::Array<LinkRange> links;
    juce::Array<StyledRun> styledRuns;
    juce::String pendingText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorHtmlTextEdit)
};
