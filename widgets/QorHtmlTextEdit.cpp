#include "widgets/QorHtmlTextEdit.h"

#include "core/EmbeddedResources.h"

#include <cstdint>
#include <set>

namespace
{
const juce::String defaultFontName{ "Verdana" };
constexpr float defaultFontSize = 18.0f;
const juce::Colour defaultTextColour{ 0xffffffff };
const juce::Colour defaultBackgroundColour{ 0xff000000 };

constexpr int hintHeight = 25;

/** The value of attribute name in tag: the text from just after the first "name=" up to the
    next double quote after that character, without double quotes. Unquoted values read as
    empty (unless a later quote in the tag ends them). */
juce::String attributeValue (const juce::String& tag, const juce::String& name)
{
    const auto at = tag.indexOf (name + "=");

    if (at < 0)
        return {};

    const auto start = at + name.length() + 1;
    const auto end = tag.indexOfChar (start + 1, '"');

    if (end < 0)
        return {};

    return tag.substring (start, end).removeCharacters ("\"");
}

/** A colour written as hexadecimal digits ("#RRGGBB"): every other character is skipped and the
    value minus 0x1000000 is the ARGB colour, so six digits give an opaque colour. */
juce::Colour colourValue (const juce::String& text)
{
    const auto value = (juce::uint32) text.removeCharacters ("#").getHexValue32();
    return juce::Colour ((juce::uint32) (value - 0x1000000u));
}

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

/** The character a numeric reference (the name after "#") stands for, read from its leading
    decimal digits; 0 when there are none or the value is no Unicode character: past U+10FFFF
    (also when it overflows) or a UTF-16 surrogate, which has no UTF-8 form. */
juce::juce_wchar numericReferenceValue (const juce::String& digits)
{
    std::uint32_t value = 0;

    for (auto p = digits.getCharPointer(); isDigit (*p); ++p)
    {
        value = value * 10u + (std::uint32_t) (*p - '0');

        if (value > 0x10ffffu)
            return 0;
    }

    if (value >= 0xd800u && value <= 0xdfffu)
        return 0;

    return (juce::juce_wchar) value;
}

bool isUrlCharacter (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c))
        return true;

    // RFC 3986 unreserved and reserved characters and "%" of the percent-encoding, without "$",
    // which a shell expands inside double quotes.
    return juce::String ("-._~:/?#[]@!&'()*+,;=%").containsChar (c);
}
} // namespace

//==============================================================================
struct QorHtmlTextEdit::ParserState
{
    bool inPre = false;
    juce::juce_wchar lastChar = 0;
};

QorHtmlTextEdit::QorHtmlTextEdit()
{
    textEditor = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    textEditor->setScrollbarsShown (false);
    textEditor->setMultiLine (true, true);
    textEditor->setReadOnly (true);
    textEditor->setPopupMenuEnabled (false);
    textEditor->setLineSpacing (1.1f);
    textEditor->setIndents (5, 20);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));

    textEditor->setColour (juce::TextEditor::highlightColourId,
                           findColour (juce::TextEditor::backgroundColourId).contrasting (1.0f));
    textEditor->setColour (juce::TextEditor::highlightedTextColourId,
                           findColour (juce::TextEditor::highlightColourId).contrasting (1.0f));

    addAndMakeVisible (*textEditor);

    clear (true);

    showUrlHints = true;
    resized();

    addMouseListener (this, true);
}

QorHtmlTextEdit::~QorHtmlTextEdit()
{
    removeMouseListener (this);
    links.clear();
    images.clear();
}

//==============================================================================
void QorHtmlTextEdit::clear (bool resetStyle)
{
    insertPosition = 0;
    searchPosition = 0;
    lastSearch = {};

    links.clearQuick();
    images.clear();
    styledRuns.clearQuick();

    textEditor->clear();
    textEditor->setCaretPosition (0);

    if (resetStyle)
    {
        fontName = savedFontName = defaultFontName;
        fontSize = savedFontSize = defaultFontSize;
        styleFlags = 0;
        textColour = savedTextColour = defaultTextColour;
        applyCurrentFont();
        textEditor->setColour (juce::TextEditor::textColourId, defaultTextColour);
        textEditor->setColour (juce::TextEditor::backgroundColourId, defaultBackgroundColour);
    }
}

juce::String QorHtmlTextEdit::getInstalledTypefaceName (const juce::String& name)
{
    // JUCE's placeholders ("<Sans-Serif>", "<Monospaced>"...) always resolve to an installed
    // family. A family that is not installed would be drawn in the plain fallback face, losing
    // bold; the default sans-serif family keeps the style.
    static const auto installed = []
    {
        std::set<juce::String> names;

        for (const auto& family : juce::Font::findAllTypefaceNames())
            names.insert (family);

        return names;
    }();

    if (name.startsWithChar ('<') || installed.count (name) > 0)
        return name;

    return juce::Font::getDefaultSansSerifFontName();
}

void QorHtmlTextEdit::applyCurrentFont()
{
    commitPendingText();
    textEditor->setFont (juce::Font (getInstalledTypefaceName (fontName), fontSize, styleFlags));
}

void QorHtmlTextEdit::setEditorTextColour (juce::Colour colour)
{
    commitPendingText();
    textEditor->setColour (juce::TextEditor::textColourId, colour);
}

void QorHtmlTextEdit::setBackgroundColour (juce::Colour colour)
{
    textEditor->setColour (juce::TextEditor::backgroundColourId, colour);
}

void QorHtmlTextEdit::setShowUrlHints (bool shouldShow)
{
    showUrlHints = shouldShow;
}

void QorHtmlTextEdit::setMobileStyle (bool on)
{
    mobileStyle = on;

    if (on)
    {
        cover = std::make_unique<juce::Component>();
        textEditor->addAndMakeVisible (*cover);

        viewport.setViewedComponent (textEditor.get(), false);
        viewport.setScrollBarsShown (false, false, true, false);
        viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        addAndMakeVisible (viewport);
    }

    resized();
}

void QorHtmlTextEdit::resized()
{
    textEditor->setBounds (0, 0, getWidth(), mobileStyle ? contentHeight : getHeight());

    if (cover != nullptr)
    {
        cover->setBounds (textEditor->getBounds());
        viewport.setBounds (0, 0, getWidth(), getHeight());
    }
}

//==============================================================================
void QorHtmlTextEdit::insertText (const juce::String& text)
{
    // Text for the caret collects until the font or colour changes, the caret moves or the
    // layout is needed: the text editor lays out all its text again at every insertion, so
    // fewer insertions make a page appear much sooner. The result is the same text in the same
    // fonts and colours.
    pendingText += text;
}

void QorHtmlTextEdit::commitPendingText()
{
    if (pendingText.isEmpty())
        return;

    const auto start = textEditor->getCaretPosition();
    const auto font = textEditor->getFont();
    const auto colour = textEditor->findColour (juce::TextEditor::textColourId);

    textEditor->insertTextAtCaret (pendingText);

    styledRuns.add ({ { start, start + pendingText.length() }, font, colour });
    pendingText.clear();
}

void QorHtmlTextEdit::setHtml (juce::String html)
{
    html = html.replace ("\r\n", "\n");

    // While the page is built the inner view does not chase the caret (each chase measures the
    // whole text again); pictures are placed on the text surface itself, wherever it shows.
    textEditor->setScrollToShowCursor (false);

    ParserState state;
    juce::String tagText, entityName;
    bool inTag = false, inEntity = false;

    // The run of plain text waiting to be inserted, as code points.
    juce::Array<juce::juce_wchar> run;
    run.ensureStorageAllocated (256);

    auto flush = [&]
    {
        if (run.isEmpty())
            return;

        run.add (0);
        const juce::String text (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (run.begin())));
        run.clearQuick();

        // The run goes to insertPosition (the text editor clamps it to the end of the text).
        const auto pendingLength = pendingText.length();
        const auto caret = textEditor->getCaretPosition() + pendingLength;
        const auto total = textEditor->getTotalNumChars() + pendingLength;

        if (juce::jlimit (0, total, insertPosition) != caret)
        {
            commitPendingText();
            textEditor->setCaretPosition (insertPosition);
        }

        insertText (text);
    };

    for (auto p = html.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '<')
        {
            flush();
            inTag = true;
            continue;
        }

        if (inTag)
        {
            if (c != '>')
            {
                tagText += juce::String::charToString (c);
                continue;
            }

            inTag = false;

            if (! inEntity && tagText.isNotEmpty())
            {
                processTag (tagText, state);
                tagText.clear();
                continue;
            }
            // With an entity open, ">" joins its name below; an empty tag lets ">" through as text.
        }

        if (c == '&')
        {
            flush();
            inEntity = true;
            continue;
        }

        if (inEntity)
        {
            if (c != ';')
            {
                entityName += juce::String::charToString (c);
                continue;
            }

            inEntity = false;

            if (entityName.isNotEmpty())
            {
                resolveEntity (entityName);
                entityName.clear();
                continue;
            }
            // "&;" shows the ";" as text.
        }

        auto kept = c;

        if (! state.inPre)
        {
            // After a line break spaces and newlines vanish; after a space (or a newline, which
            // shows as one) a further space or newline does, so a blank line shows one space.
            if ((state.lastChar == '\n' || state.lastChar == ' ') && (c == '\n' || c == ' '))
                continue;

            if (c == '\n')
                kept = ' ';
        }

        state.lastChar = kept;
        run.add (kept);
        ++insertPosition;
    }

    flush();
    commitPendingText();
    textEditor->setScrollToShowCursor (true);

    contentHeight = textEditor->getTextHeight();

    if (mobileStyle)
        resized();
}

//==============================================================================
void QorHtmlTextEdit::processTag (const juce::String& t, ParserState& state)
{
    auto insertLineBreaks = [&] (const char* breaks, int count)
    {
        insertText (breaks);
        insertPosition += count;
        state.lastChar = '\n';
    };

    auto containsHeadingLevel = [&] { return t.containsAnyOf ("1234"); };

    if (t.startsWith ("br ") || t == "br")
    {
        insertLineBreaks ("\n", 1);
    }
    else if (t == "i" || t == "em")
    {
        styleFlags |= juce::Font::italic;
        applyCurrentFont();
    }
    else if (t == "/i" || t == "/em")
    {
        styleFlags ^= juce::Font::italic;
        applyCurrentFont();
    }
    else if (t == "b" || t == "strong")
    {
        styleFlags |= juce::Font::bold;
        applyCurrentFont();
    }
    else if (t == "/b" || t == "/strong")
    {
        styleFlags ^= juce::Font::bold;
        applyCurrentFont();
    }
    else if (t == "u")
    {
        styleFlags |= juce::Font::underlined;
        applyCurrentFont();
    }
    else if (t == "/u")
    {
        styleFlags ^= juce::Font::underlined;
        applyCurrentFont();
    }
    else if (t.startsWith ("a "))
    {
        savedTextColour = textColour;
        styleFlags = juce::Font::underlined;
        applyCurrentFont();
        setEditorTextColour (linkColour);

        // An anchor without a target makes no link: its closing tag must not record the
        // previous link's target again.
        currentHref.clear();

        if (t.contains ("href"))
        {
            if (t.contains ("href="))
                currentHref = t.fromFirstOccurrenceOf ("href=", false, false).removeCharacters ("\"");

            currentLinkRange.setStart (insertPosition);
        }
    }
    else if (t == "/a")
    {
        styleFlags ^= juce::Font::underlined;
        applyCurrentFont();
        setEditorTextColour (savedTextColour);
        currentLinkRange.setEnd (insertPosition);

        if (currentHref.isNotEmpty())
            links.add ({ currentHref, currentLinkRange });

        currentHref.clear();
    }
    else if (t.startsWith ("font "))
    {
        if (t.contains ("size"))
        {
            savedFontSize = fontSize;
            fontSize = attributeValue (t, "size").getFloatValue();
            applyCurrentFont();
        }

        if (t.contains ("color"))
        {
            savedTextColour = textColour;
            textColour = colourValue (attributeValue (t, "color"));
            setEditorTextColour (textColour);
        }

        if (t.contains ("face"))
        {
            savedFontName = fontName;
            fontName = attributeValue (t, "face");
            applyCurrentFont();
        }
    }
    else if (t == "/font")
    {
        fontName = savedFontName;
        fontSize = savedFontSize;
        applyCurrentFont();
        textColour = savedTextColour;
        setEditorTextColour (textColour);
    }
    else if (t == "small" || t == "big")
    {
        savedFontSize = fontSize;
        fontSize *= (t == "small" ? 0.75f : 1.25f);
        applyCurrentFont();
    }
    else if (t == "/small" || t == "/big")
    {
        fontSize = savedFontSize;
        applyCurrentFont();
    }
    else if (t.startsWith ("li"))
    {
        insertText ("\n  - ");
        insertPosition += 5;
    }
    else if (t.startsWith ("/ul") || t.startsWith ("/ol"))
    {
        insertLineBreaks ("\n", 1);
    }
    else if (t.startsWith ("h") && containsHeadingLevel())
    {
        savedFontSize = fontSize;
        const auto last = t.getLastCharacter();
        const auto level = isDigit (last) ? (int) (last - '0') : 0;
        fontSize = (float) ((10 - level) * 4);
        applyCurrentFont();
    }
    else if (t.startsWith ("/h") && containsHeadingLevel())
    {
        fontSize = savedFontSize;
        applyCurrentFont();
        insertLineBreaks ("\n\n", 2);
    }
    else if (t.startsWith ("p ") || t == "p" || t == "/p")
    {
        insertLineBreaks ("\n", 1);
    }
    else if (t.startsWith ("span "))
    {
        if (t.contains ("style"))
            applyStyleAttribute (attributeValue (t, "style"));
    }
    else if (t.startsWith ("/span"))
    {
        fontSize = savedFontSize;
        textColour = savedTextColour;
        fontName = savedFontName;
        styleFlags = 0;
        applyCurrentFont();
        setEditorTextColour (textColour);
    }
    else if (t == "pre")
    {
        state.inPre = true;
        styleFlags = 0;
        savedFontName = fontName;
        fontName = juce::Font::getDefaultMonospacedFontName();
        fontSize = 12.0f;
        applyCurrentFont();
    }
    else if (t == "/pre")
    {
        state.inPre = false;
        fontSize = savedFontSize;
        fontName = savedFontName;
        applyCurrentFont();
    }
    else if (t.startsWith ("img "))
    {
        insertImage (t, state);
    }
}

void QorHtmlTextEdit::resolveEntity (const juce::String& name)
{
    juce::juce_wchar character = 0;

    if (name == "nbsp")
        character = ' ';
    else if (name == "amp")
        character = '&';
    else if (name == "quot")
        character = '"';
    else if (name == "lt")
        character = '<';
    else if (name == "gt")
        character = '>';
    else if (name == "laquo")
        character = 0xab;
    else if (name == "raquo")
        character = 0xbb;
    else if (name.startsWithChar ('#'))
        character = numericReferenceValue (name.substring (1));

    if (character == 0)
        return;

    insertText (juce::String::charToString (character));
    insertPosition += 1;
}

juce::Component* QorHtmlTextEdit::getTextSurface() const
{
    if (auto* inner = dynamic_cast<juce::Viewport*> (textEditor->getChildComponent (0)))
        return inner->getViewedComponent();

    return nullptr;
}

void QorHtmlTextEdit::insertImage (const juce::String& t, ParserState& state)
{
    const auto src = attributeValue (t, "src");
    const auto resourceName = src.replaceCharacter ('.', '_').removeCharacters ("-");

    int size = 0;
    const auto* data = findEmbeddedFile (resourceName, size);

    if (data == nullptr || size <= 0)
        return;

    const auto image = pictures->get (data, size);

    commitPendingText();

    auto* component = images.add (std::make_unique<juce::ImageComponent> (src));
    component->setImage (image);

    // The caret rectangle is in the text editor's coordinates, which move when its inner view
    // scrolls; the picture lives on the scrolled text surface, so it is placed in that one's.
    const auto caret = textEditor->getCaretRectangle();
    const auto lineHeight = caret.getHeight();
    auto* surface = getTextSurface();
    const auto scrolled =
        surface != nullptr ? surface->getLocalPoint (textEditor.get(), caret.getPosition()) : caret.getPosition();
    const auto x = textEditor->getLeftIndent();
    const auto y = scrolled.y + lineHeight;

    auto width = image.isValid() ? image.getWidth() : 0;
    auto height = image.isValid() ? image.getHeight() : 0;

    if (t.contains ("width"))
    {
        const auto wanted = attributeValue (t, "width").getIntValue();

        if (wanted > 0 && width > 0)
        {
            height = (int) ((std::int64_t) wanted * height / width);
            width = wanted;
        }
    }

    component->setBounds (x, y, width, height);

    if (surface != nullptr)
        surface->addAndMakeVisible (component);

    const auto lines = lineHeight > 0 ? juce::roundToInt ((double) height / (double) lineHeight) : 0;

    if (lines >= 1)
    {
        for (int i = 0; i < lines; ++i)
            insertText ("\n");

        insertPosition += lines;
        state.lastChar = '\n';
    }
}

void QorHtmlTextEdit::applyStyleAttribute (juce::String style)
{
    savedFontSize = fontSize;
    savedTextColour = textColour;
    savedFontName = fontName;

    const auto declarations = juce::StringArray::fromTokens (style, ";", "'");

    for (const auto& declaration : declarations)
    {
        const auto parts = juce::StringArray::fromTokens (declaration, ":", "'");

        if (parts.size() < 2)
            continue;

        const auto name = parts[0].trim();
        const auto value = parts[1].trim();

        if (name == "text-decoration")
        {
            if (value.contains ("underline"))
                styleFlags |= juce::Font::underlined;
        }
        else if (name == "font-weight")
        {
            if (value.contains ("bold"))
                styleFlags |= juce::Font::bold;
        }
        else if (name == "font-size")
        {
            if (value.contains ("px"))
                fontSize = (float) value.replace ("px", "").getIntValue();
        }
        else if (name == "font-family")
        {
            fontName = value.removeCharacters ("'");
        }
        else if (name == "color")
        {
            textColour = colourValue (value);
            setEditorTextColour (textColour);
        }
    }

    applyCurrentFont();
}

//==============================================================================
bool QorHtmlTextEdit::findText (const juce::String& text)
{
    if (text.isEmpty())
    {
        searchPosition = 0;
        lastSearch = {};
        textEditor->setHighlightedRegion (juce::Range<int>::emptyRange (0));
        return false;
    }

    lastSearch = text;
    const auto content = textEditor->getText();

    if (! content.contains (text))
        return false;

    auto found = content.indexOf (searchPosition, text);

    if (found < 0)
    {
        searchPosition = 0;
        found = content.indexOf (0, text);
    }

    textEditor->setHighlightedRegion ({ found, found + text.length() });
    searchPosition = found + text.length();

    // Only a component on the screen can take the focus.
    if (textEditor->isShowing())
        textEditor->grabKeyboardFocus();

    if (mobileStyle)
        viewport.setViewPosition (0, textEditor->getCaretRectangle().getY());

    return true;
}

//==============================================================================
const QorHtmlTextEdit::LinkRange* QorHtmlTextEdit::findLinkAt (const juce::MouseEvent& e) const
{
    // The text editor and the cover share one coordinate space; events over anything else on
    // the text (a picture) are brought into it too.
    const auto position = e.getEventRelativeTo (textEditor.get()).getPosition();
    const auto index = textEditor->getTextIndexAt (position);

    for (const auto& link : links)
        if (link.range.contains (index))
            return &link;

    return nullptr;
}

void QorHtmlTextEdit::mouseMove (const juce::MouseEvent& e)
{
    if (textEditor->getMouseCursor() != juce::MouseCursor::NormalCursor)
    {
        textEditor->setMouseCursor (juce::MouseCursor::NormalCursor);
        hintVisible = false;
        repaint();
    }

    const auto* link = findLinkAt (e);

    if (link == nullptr)
        return;

    textEditor->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (link->href.startsWith ("http") && showUrlHints)
    {
        hintVisible = true;
        hintText = link->href;
        hintWidth = (int) std::ceil (hintFont.getStringWidthFloat (hintText)) + 10;
        hintPosition = e.getEventRelativeTo (this).getPosition() + juce::Point<int> (15, 15);
        repaint();
    }
}

void QorHtmlTextEdit::paintOverChildren (juce::Graphics& g)
{
    if (! hintVisible)
        return;

    hintPosition.x = hintPosition.x < 0 ? 0 : juce::jmin (hintPosition.x, getWidth() - hintWidth);
    hintPosition.y = hintPosition.y < 0 ? 0 : juce::jmin (hintPosition.y, getHeight() - hintHeight);

    const juce::Rectangle<int> box (hintPosition.x, hintPosition.y, hintWidth, hintHeight);

    g.setFont (hintFont);
    g.setColour (juce::Colour (0xfff5f5dc));
    g.fillRoundedRectangle (box.toFloat(), 5.0f);
    g.setColour (juce::Colour (0xff000000));
    g.drawText (hintText, box, juce::Justification::centred, true);
}

void QorHtmlTextEdit::mouseUp (const juce::MouseEvent& e)
{
    const auto* link = findLinkAt (e);

    if (link == nullptr)
        return;

    const auto href = link->href;

    if (href.startsWith ("http"))
    {
        if (isSafeWebLink (href))
            openWebLink (href);

        return;
    }

    if (onLinkClicked)
        onLinkClicked (href);
}

bool QorHtmlTextEdit::isSafeWebLink (const juce::String& href)
{
    juce::String rest;

    if (href.startsWith ("https://"))
        rest = href.substring (8);
    else if (href.startsWith ("http://"))
        rest = href.substring (7);
    else
        return false;

    // The host (with an optional port) runs to the first "/", "?" or "#".
    const auto hostEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = hostEnd < 0 ? rest : rest.substring (0, hostEnd);
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);

    if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ||
        host.startsWithChar ('-') || host.startsWithChar ('.'))
        return false;

    if (authority.containsChar (':') && (port.isEmpty() || ! port.containsOnly ("0123456789") || port.length() > 5))
        return false;

    for (auto p = rest.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! isUrlCharacter (c))
            return false;

        // A percent sign must start a two-digit hexadecimal escape.
        if (c == '%')
        {
            for (int digit = 0; digit < 2; ++digit)
                if (p.isEmpty() || juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance()) < 0)
                    return false;
        }
    }

    return true;
}

void QorHtmlTextEdit::openWebLink (const juce::String& href)
{
    // The address goes to the browser exactly as written (no re-encoding of its query).
    juce::URL::createWithoutParsing (href).launchInDefaultBrowser();
}

const char* QorHtmlTextEdit::findEmbeddedFile (const juce::String& resourceName, int& sizeInBytes)
{
    return getEmbeddedResource (resourceName.toRawUTF8(), sizeInBytes);
}
