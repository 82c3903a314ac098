// The HTML text view: rendering of the page subset into the inner text editor (text, fonts,
// colours, links, pictures), clearing, search, link clicks and URL hints.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/QorHtmlTextEdit.h"

#include "TestSupport.h"

#include <map>

namespace
{
// The default text colour and the colour that link text is drawn in; the style, snapshot and link
// tests below compare against these two values.
const juce::Colour white{ 0xffffffff };
const juce::Colour yellow{ 0xffffff00 };

/** The view with its embedded-file lookup and its web-browser launch replaced, so pages can
    show pictures made by the test and web links can be followed without opening a browser. */
class TestView : public QorHtmlTextEdit
{
public:
    // Gives the view a real size, so that the inner editor can wrap and lay out text and the tests
    // can measure text bounds; tests that need another size call setSize again afterwards.
    TestView() { setSize (600, 400); }

    // Pictures keyed by the resource name that the view asks for, such as "menu_png" for src
    // "menu.png". Tests register a file under that derived name, not under the src text.
    std::map<juce::String, juce::MemoryBlock> files;
    // Each href that would have gone to the web browser, kept in click order so a test can check
    // what was launched and that nothing else was.
    juce::StringArray openedWebLinks;
    // Every resource name passed to findEmbeddedFile, in order. The picture cases clear it and
    // then compare it with the single name they expect, or with nothing at all.
    juce::StringArray lookedUp;

protected:
    // Records the href instead of launching a browser, so link-click tests run without side
    // effects.
    void openWebLink (const juce::String& href) override { openedWebLinks.add (href); }

    // Returns a pointer into the MemoryBlock held in files. It stays valid only as long as that
    // entry is not replaced or erased.
    const char* findEmbeddedFile (const juce::String& resourceName, int& sizeInBytes) override
    {
        lookedUp.add (resourceName);
        const auto found = files.find (resourceName);

        // A missing name reports size 0 and nullptr. The "none.png" case expects no picture to be
        // placed then.
        if (found == files.end())
        {
            sizeInBytes = 0;
            return nullptr;
        }

        // The blocks made here are small picture files, so the narrowing to int cannot overflow in
        // these tests.
        sizeInBytes = (int) found->second.getSize();
        return static_cast<const char*> (found->second.getData());
    }
};

// Draws an opaque orange picture of the given size and encodes it with the given format.
// EXPECT_TRUE records a failed encode but still returns whatever the stream holds.
juce::MemoryBlock encodePicture (juce::ImageFileFormat& format, int width, int height)
{
    // The final true clears the new image before filling. After fillAll every pixel is orange, so
    // the decoded size is all the tests rely on.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::orange);

    juce::MemoryOutputStream stream;
    EXPECT_TRUE (format.writeImageToStream (image, stream));
    return stream.getMemoryBlock();
}

// A PNG of the given size, used for most picture cases.
juce::MemoryBlock makePng (int width, int height)
{
    juce::PNGImageFormat png;
    return encodePicture (png, width, height);
}

// A JPEG of the given size, showing that pictures are decoded by content and not only as PNG.
juce::MemoryBlock makeJpeg (int width, int height)
{
    juce::JPEGImageFormat jpeg;
    return encodePicture (jpeg, width, height);
}

/** The typeface the text editor is given for a requested name: the name itself when it is
    installed here (or a JUCE placeholder), else the default sans-serif typeface. */
juce::String face (const juce::String& name)
{
    // Tests compare run typefaces against face(name), not against the name itself. That way the
    // expectations hold on machines where Verdana, Arial or Courier New are not installed.
    if (name.startsWithChar ('<') || juce::Font::findAllTypefaceNames().contains (name))
        return name;

    return juce::Font::getDefaultSansSerifFontName();
}

// Linear search for the styled run whose half-open range holds index. It returns nullptr when
// index is at or past the end of the text; for "ab", index 2 finds no run.
const QorHtmlTextEdit::StyledRun* runAt (const QorHtmlTextEdit& view, int index)
{
    for (const auto& run : view.getStyledRuns())
        if (run.range.contains (index))
            return &run;

    return nullptr;
}

juce::String render (TestView& view, const juce::String& html)
{
    // clear(true) resets both the text and the default style before each page. Without it, setHtml
    // appends and keeps the open style, as ASecondSetHtmlAppendsAndKeepsTheStyle shows.
    view.clear (true);
    view.setHtml (html);
    return view.getTextEditor().getText();
}

// Builds a left-button event whose event and originator component are both target, with the
// position in target's coordinates, one click, and the same time for the event and the press.
juce::MouseEvent makeMouseEvent (juce::Component& target, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false);
}

/** The centre of the characters [start, end) in the text editor's coordinates. */
juce::Point<float> centreOfText (juce::TextEditor& editor, juce::Range<int> range)
{
    // getTextBounds gives a rectangle list whose union is taken here. For a range wrapping onto
    // two lines the centre could miss the text, so callers pass short one-line ranges.
    return editor.getTextBounds (range).getBounds().getCentre().toFloat();
}
} // namespace

//==============================================================================
TEST (QorHtmlTextEdit, StartsEmptyWithWhiteVerdanaOnBlackInAReadOnlyWrappedEditor)
{
    TestView view;
    auto& editor = view.getTextEditor();

    EXPECT_TRUE (editor.isEmpty());
    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_TRUE (editor.isMultiLine());
    EXPECT_FALSE (editor.isPopupMenuEnabled());
    EXPECT_FLOAT_EQ (editor.getLineSpacing(), 1.1f);
    EXPECT_EQ (editor.getLeftIndent(), 5);
    EXPECT_EQ (editor.getTopIndent(), 20);
    // Both outline colours are fully transparent, so the editor draws no border around the page.
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), white);
    // The view reports the requested family name, while the editor's font goes through face(),
    // because Verdana may be missing on the test machine.
    EXPECT_EQ (view.getFontName(), "Verdana");
    EXPECT_EQ (editor.getFont().getTypefaceName(), face ("Verdana"));
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 18.0f);
    EXPECT_EQ (editor.getFont().getStyleFlags(), 0);
    EXPECT_EQ (editor.getBounds(), view.getLocalBounds());
    EXPECT_TRUE (view.getLinks().isEmpty());
    // Mobile style is off by default, and the cover component only exists once
    // setMobileStyle(true) has been called.
    EXPECT_FALSE (view.mobileStyle);
    EXPECT_EQ (view.cover, nullptr);
}

//==============================================================================
TEST (QorHtmlTextEdit, RendersTheTextOfThePageSubset)
{
    // Each case pairs raw page text with the exact editor text it must produce.
    struct Case
    {
        const char* html;
        juce::String text;
    };

    // Runs of spaces and line ends collapse to one space, while &nbsp; gives a space that is kept.
    // A "<br>" or "<br />" gives a line end and drops the blanks after it, but "<br/>" is dropped
    // like any unknown tag. Headings h1 to h4 end with a blank line, h5 does not. List items start
    // a line with "  - ". A <pre> block keeps blanks and line ends until </pre>, and tabs and a
    // lone carriage return pass through.
    const Case cases[] = {
        { "two  words", "two words" },
        { "a\n\nb", "a b" },
        { "a\r\nb", "a b" },
        { "a&nbsp; b", "a  b" },
        { "a<br>  b", "a\nb" },
        { "a<br />\n b", "a\nb" },
        { "a<br/>b", "ab" },
        { "<p>\n  x</p>  y", "\nx\ny" },
        { "<p class=\"c\">x", "\nx" },
        { "a<li> b", "a\n  -  b" },
        { "<ul>\n<li> x</li>\n</ul>y", " \n  - x \ny" },
        { "<ol><li>x</ol>", "\n  - x\n" },
        { "<h2>Title</h2>  Body", "Title\n\nBody" },
        { "<h5>x</h5>y", "xy" },
        { "<hr>x", "x" },
        { "&lt;b&gt;", "<b>" },
        { "&#65;", "A" },
        { "&#233;", juce::String::charToString (0xe9) },
        { "&amp;&quot;&laquo;&raquo;",
          juce::String ("&\"") + juce::String::charToString (0xab) + juce::String::charToString (0xbb) },
        { "&bogus;x", "x" },
        { "&#x41;x", "x" },
        { "&#0;x", "x" },
        { "&#1114112;x", "x" },
        { "&#99999999999999999999;x", "x" },
        { "&#4294967361;x", "x" },
        { "&#55296;x", "x" },
        { "&#57343;x", "x" },
        { "&#55295;x", juce::String::charToString (0xd7ff) + "x" },
        { "&#1114111;x", juce::String::charToString (0x10ffff) + "x" },
        { "a &; b", "a ; b" },
        { "a &b c", "a " },
        { "x<>y", "x>y" },
        { "<unknown attr=1>x</unknown>", "x" },
        { "<pre>a  b\n  c</pre> \n d", "a  b\n  c d" },
        { "a\tb\rc", "a\tb\rc" },
        { "&x<b>y;z<i>w", "zw" },
    };

    TestView view;

    // Entities are decimal only. Hex, zero, surrogates from 55296 to 57343, values past 1114111
    // and overflowing digit strings all drop the entity, while 55295 and 1114111 survive. An
    // entity runs to the next ';' even across tags, so "&x<b>y;z<i>w" leaves only "zw".
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.html);
        EXPECT_EQ (render (view, c.html), c.text);
        // After each page the insert position sits at the end of the text, so the next setHtml
        // would append there.
        EXPECT_EQ (view.getInsertPosition(), c.text.length());
    }
}

TEST (QorHtmlTextEdit, GivesEachRunTheFontAndColourOfTheTagsBeforeIt)
{
    // index is a character position in the rendered text, looked up with runAt. flags uses JUCE's
    // style bits: bold 1, italic 2, underlined 4, so 5 means bold and underlined.
    struct Case
    {
        const char* html;
        int index;
        juce::String fontName;
        float height;
        int flags;
        juce::Colour colour;
    };

    const juce::Colour red (0xffff0000), green (0xff00ff00);

    // Sizes are derived from the 18 px default: h1 to h4 give 36, 32, 28 and 24, small gives 18 ×
    // 0.75 = 13.5 and big gives 18 × 1.25 = 22.5. A font-size of "12.5px" yields 12, while one
    // without "px" is ignored. A <pre> run uses the monospaced default at 12 px without bold, and
    // after </pre> the text is plain Verdana again.
    const Case cases[] = {
        { "<h1>T</h1>x", 0, "Verdana", 36.0f, 0, white },
        { "<h2>T</h2>x", 0, "Verdana", 32.0f, 0, white },
        { "<h2>T</h2>x", 3, "Verdana", 18.0f, 0, white },
        { "<h3>T</h3>x", 0, "Verdana", 28.0f, 0, white },
        { "<h4>T</h4>x", 0, "Verdana", 24.0f, 0, white },
        { "<h5>T</h5>x", 0, "Verdana", 18.0f, 0, white },
        { "<b>x</b><i>y</i><u>z</u>w", 0, "Verdana", 18.0f, 1, white },
        { "<b>x</b><i>y</i><u>z</u>w", 1, "Verdana", 18.0f, 2, white },
        { "<b>x</b><i>y</i><u>z</u>w", 2, "Verdana", 18.0f, 4, white },
        { "<b>x</b><i>y</i><u>z</u>w", 3, "Verdana", 18.0f, 0, white },
        { "<strong>x</strong><em>y</em>", 0, "Verdana", 18.0f, 1, white },
        { "<strong>x</strong><em>y</em>", 1, "Verdana", 18.0f, 2, white },
        { "<b><i>x</i></b>", 0, "Verdana", 18.0f, 3, white },
        { "x</b>y", 1, "Verdana", 18.0f, 1, white },
        { "<B>x</B>", 0, "Verdana", 18.0f, 0, white },
        // A link ends bold and italic; its closing tag leaves plain text, the later "/b" bold again.
        { "<b>x<a href=\"p.htm\">y</a>z</b>w", 0, "Verdana", 18.0f, 1, white },
        { "<b>x<a href=\"p.htm\">y</a>z</b>w", 1, "Verdana", 18.0f, 4, yellow },
        { "<b>x<a href=\"p.htm\">y</a>z</b>w", 2, "Verdana", 18.0f, 0, white },
        { "<b>x<a href=\"p.htm\">y</a>z</b>w", 3, "Verdana", 18.0f, 1, white },
        { "<span style=\"color:#ff0000; font-size: 12.5px; font-weight: bold; text-decoration: underline; "
          "font-family: 'Courier New'\">x</span>y",
          0, "Courier New", 12.0f, 5, red },
        { "<span style=\"color:#ff0000; font-size: 12.5px; font-weight: bold\">x</span>y", 1, "Verdana", 18.0f, 0,
          white },
        { "<span style=\"font-size:20\">x", 0, "Verdana", 18.0f, 0, white },
        { "<span style=\"font-family:'A;B'\">x", 0, "A;B", 18.0f, 0, white },
        { "<span style=\"colour:#ff0000; bogus\">x", 0, "Verdana", 18.0f, 0, white },
        { "<font size=\"24\" color=\"#00ff00\" face=\"Arial\">x</font>y", 0, "Arial", 24.0f, 0, green },
        { "<font size=\"24\" color=\"#00ff00\" face=\"Arial\">x</font>y", 1, "Verdana", 18.0f, 0, white },
        { "<font color=\"red\">x", 0, "Verdana", 18.0f, 0, juce::Colour (0xff0000ed) },
        { "<font color=#00ff00>x", 0, "Verdana", 18.0f, 0, juce::Colour (0xff000000) },
        { "<small>x</small>y<big>z</big>", 0, "Verdana", 13.5f, 0, white },
        { "<small>x</small>y<big>z</big>", 1, "Verdana", 18.0f, 0, white },
        { "<small>x</small>y<big>z</big>", 2, "Verdana", 22.5f, 0, white },
        { "<b><pre>x</pre>y", 0, juce::Font::getDefaultMonospacedFontName(), 12.0f, 0, white },
        { "<b><pre>x</pre>y", 1, "Verdana", 18.0f, 0, white },
        { "<a href=\"p.htm\">x</a>&amp;", 1, "Verdana", 18.0f, 0, white },
        { "&x<b>y;z<i>w", 1, "Verdana", 18.0f, 0, white },
    };

    TestView view;

    for (const auto& c : cases)
    {
        // The trace names both the page and the index, so a failure points at the exact case.
        SCOPED_TRACE (juce::String (c.html) + " @" + juce::String (c.index));
        render (view, c.html);
        const auto* run = runAt (view, c.index);
        // ASSERT stops this case before the null run is dereferenced below.
        ASSERT_NE (run, nullptr);
        EXPECT_EQ (run->font.getTypefaceName(), face (c.fontName));
        EXPECT_FLOAT_EQ (run->font.getHeight(), c.height);
        EXPECT_EQ (run->font.getStyleFlags(), c.flags);
        EXPECT_EQ (run->colour, c.colour);
    }
}

TEST (QorHtmlTextEdit, StyledRunsCoverTheWholeTextInOrder)
{
    TestView view;
    // The page mixes a heading, bold, an entity, a link, a list item and a line break, so runs are
    // split at each kind of tag boundary.
    const auto text = render (view, "<h2>Head</h2>a <b>b</b> &amp; <a href=\"x.htm\">link</a><li>item<br>end");

    int expectedStart = 0;

    // Each run must start exactly where the previous one ended: no gaps, no overlaps, and the
    // first at zero.
    for (const auto& run : view.getStyledRuns())
    {
        EXPECT_EQ (run.range.getStart(), expectedStart);
        expectedStart = run.range.getEnd();
    }

    // The last run must end at the text length, so every character is covered by some run.
    EXPECT_EQ (expectedStart, text.length());
}

TEST (QorHtmlTextEdit, TheTextEditorLaysTheTextOutInTheFontsItWasGiven)
{
    TestView view;
    auto& editor = view.getTextEditor();
    // The rendered text is "Bold plain\nHeading\n\nbody". "Bold" spans 0 to 4, "plain" 5 to 10,
    // "Heading" 11 to 18 and "body" 20 to 24; the two line ends at 18 and 19 come from </h2>.
    render (view, "<b>Bold</b> plain<br><h2>Heading</h2>body");

    const auto widthOf = [&] (int start, int end) {
        return editor.getTextBounds ({ start, end }).getBounds().toFloat().getWidth();
    };

    // Bold must stay visible even where the page's typeface is not installed.
    const juce::Font bold (face ("Verdana"), 18.0f, juce::Font::bold),
        plain (face ("Verdana"), 18.0f, juce::Font::plain);
    // A tolerance of 1.5 px allows for the editor rounding glyph positions while laying out.
    EXPECT_NEAR (widthOf (0, 4), bold.getStringWidthFloat ("Bold"), 1.5f);
    EXPECT_NEAR (widthOf (5, 10), plain.getStringWidthFloat ("plain"), 1.5f);
    // Without this check the test could not tell bold from plain at all, if the fallback typeface
    // drew both at the same width.
    EXPECT_GT (bold.getStringWidthFloat ("Bold"), plain.getStringWidthFloat ("Bold"));

    const auto headingLine = editor.getTextBounds ({ 11, 18 }).getBounds();
    const auto bodyLine = editor.getTextBounds ({ 20, 24 }).getBounds();
    EXPECT_GT (headingLine.getHeight(), bodyLine.getHeight());
    // The heading's taller line must end before the body line starts, so the heading's 32 px
    // height really reached the layout.
    EXPECT_GE (bodyLine.getY(), headingLine.getBottom());
}

TEST (QorHtmlTextEdit, LinkTextIsDrawnInTheLinkColour)
{
    TestView view;
    auto& editor = view.getTextEditor();
    render (view, "plain <a href=\"p.htm\">LINKLINK</a> plain");

    // The whole view is painted into an image, so the test checks actual drawn pixels rather than
    // run data.
    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds());

    // Counts pixels whose red, green and blue are each within 11 of colour, ignoring alpha.
    // Anti-aliased glyph edges blend with the black background, so only part of each glyph
    // matches.
    const auto countNear = [&] (juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = snapshot.getPixelAt (x, y);

                if (std::abs (p.getRed() - colour.getRed()) < 12 && std::abs (p.getGreen() - colour.getGreen()) < 12 &&
                    std::abs (p.getBlue() - colour.getBlue()) < 12)
                    ++count;
            }

        return count;
    };

    // "plain " takes indices 0 to 6, so "LINKLINK" spans 6 to 14 and "plain" spans 0 to 5.
    const auto linkArea = editor.getTextBounds ({ 6, 14 }).getBounds();
    const auto plainArea = editor.getTextBounds ({ 0, 5 }).getBounds();
    EXPECT_GT (countNear (linkArea, yellow), 10);
    EXPECT_EQ (countNear (plainArea, yellow), 0);
    EXPECT_GT (countNear (plainArea, white), 10);
}

//==============================================================================
TEST (QorHtmlTextEdit, RecordsLinksAsCharacterRanges)
{
    struct Link
    {
        const char* href;
        int start, end;
    };

    struct Case
    {
        const char* html;
        std::vector<Link> links;
    };

    // Ranges are positions in the rendered text. In the heading case, "H\n\n" takes 3 characters,
    // so "one" is 3 to 6 and "two" is 11 to 14. An unquoted href is accepted. An empty href, a
    // bare <a> and an anchor without href make no link.
    const Case cases[] = {
        { "see <a href=\"page-two.htm\">this page</a> now", { { "page-two.htm", 4, 13 } } },
        { "<a href=\"http://example.com/a?b=c\">web</a>", { { "http://example.com/a?b=c", 0, 3 } } },
        { "<a href=page.htm>x</a>", { { "page.htm", 0, 1 } } },
        { "<a href=\"a.htm\" target=\"t\">x</a>", { { "a.htm target=t", 0, 1 } } },
        { "&bogus;<a href=\"a.htm\">L</a>", { { "a.htm", 0, 1 } } },
        { "<h2>H</h2><a href=\"a.htm\">one</a> and <a href=\"b.htm\">two</a>",
          { { "a.htm", 3, 6 }, { "b.htm", 11, 14 } } },
        // An anchor without a target makes no link, nor does a closing tag without an anchor.
        { "<a href=\"one.htm\">1</a> <a name=\"n\">2</a>", { { "one.htm", 0, 1 } } },
        { "<a href=\"one.htm\">1</a> <a hrefx>2</a>", { { "one.htm", 0, 1 } } },
        { "<a href=\"one.htm\">1</a> 2</a>", { { "one.htm", 0, 1 } } },
        { "<a href=\"\">x</a>", {} },
        { "<a>x</a>", {} },
    };

    TestView view;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.html);
        render (view, c.html);
        const auto& links = view.getLinks();
        // ASSERT first, so the indexing below never runs past the recorded links.
        ASSERT_EQ (links.size(), (int) c.links.size());

        for (size_t i = 0; i < c.links.size(); ++i)
        {
            EXPECT_EQ (links[(int) i].href, c.links[i].href);
            EXPECT_EQ (links[(int) i].range, juce::Range<int> (c.links[i].start, c.links[i].end));
        }
    }
}

TEST (QorHtmlTextEdit, AnAnchorWithoutTargetIsStillDrawnLikeALink)
{
    TestView view;
    // An anchor with only a name still switches to the link style until </a>.
    render (view, "<a name=\"top\">x</a>y");

    EXPECT_EQ (runAt (view, 0)->colour, yellow);
    // Only the underline bit is set: the link style does not carry bold or italic.
    EXPECT_EQ (runAt (view, 0)->font.getStyleFlags(), juce::Font::underlined);
    EXPECT_EQ (runAt (view, 1)->colour, white);
    EXPECT_TRUE (view.getLinks().isEmpty());
}

//==============================================================================
TEST (QorHtmlTextEdit, PlacesPicturesFromTheEmbeddedFilesOnTheTextAndReservesLines)
{
    TestView view;
    // A 64 × 256 picture shown with width 32 keeps its aspect ratio, so its height becomes 128.
    view.files["menu_png"] = makePng (64, 256);
    view.files["arrowleft_png"] = makePng (40, 20);
    view.files["photo_jpg"] = makeJpeg (100, 50);
    auto& editor = view.getTextEditor();

    view.clear (true);
    view.setHtml ("x");
    // The caret position after "x" is taken before the picture is added, because the picture's top
    // is expected at the bottom of that caret line.
    const auto caret = editor.getCaretRectangle();
    view.setHtml ("<img src=\"menu.png\" width=\"32\">y");

    ASSERT_EQ (view.getImages().size(), 1);
    auto* picture = view.getImages()[0];
    EXPECT_EQ (picture->getName(), "menu.png");
    EXPECT_TRUE (picture->isVisible());
    // The component keeps the full decoded picture at 64 px wide; only its bounds are scaled.
    EXPECT_EQ (picture->getImage().getWidth(), 64);

    // The picture sits on the text surface that the text editor scrolls, at the left indent,
    // just below the line the caret was on.
    auto* innerViewport = dynamic_cast<juce::Viewport*> (editor.getChildComponent (0));
    ASSERT_NE (innerViewport, nullptr);
    // The picture must be a child of the editor's scrolled surface, so it scrolls with the text
    // instead of staying fixed in the view.
    auto* surface = innerViewport->getViewedComponent();
    EXPECT_EQ (picture->getParentComponent(), surface);
    // The caret rectangle is in editor coordinates and is converted to the surface's coordinates
    // before comparing.
    const auto caretBottom = surface->getLocalPoint (&editor, caret.getBottomLeft()).y;
    // An x of 5 is the editor's left indent from the defaults test.
    EXPECT_EQ (picture->getBounds(), juce::Rectangle<int> (5, caretBottom, 32, 128));

    // The lines reserved are the picture height divided by the line height, rounded. A 20 px
    // caret, for example, gives 128 / 20 = 6.4, so 6 line ends.
    const auto lines = juce::roundToInt (128.0 / caret.getHeight());
    ASSERT_GE (lines, 1);
    EXPECT_EQ (editor.getText(), "x" + juce::String::repeatedString ("\n", lines) + "y");
    // "x", the reserved line ends and "y" give 2 + lines characters, and the insert position
    // follows them.
    EXPECT_EQ (view.getInsertPosition(), 2 + lines);

    // The blank after the picture's lines is dropped like after a line break.
    render (view, "<img src=\"menu.png\" width=\"32\"> z");
    // The blank after the picture is dropped, so the text ends in "\nz" rather than "\n z".
    EXPECT_TRUE (editor.getText().endsWith ("\nz"));

    struct Case
    {
        const char* html;
        int images;
        int width, height;
        juce::String lookedUp;
    };

    // A width of 0 is ignored and the natural size is used. Width 30 on 40 × 20 gives 30 × 15, and
    // 50 on 100 × 50 gives 50 × 25. The resource name drops hyphens and turns the dot into an
    // underscore. An unquoted src makes no lookup and no picture.
    const Case cases[] = {
        { "<img src=\"menu.png\">", 1, 64, 256, "menu_png" },
        { "<img src=\"menu.png\" width=\"0\">", 1, 64, 256, "menu_png" },
        { "<img src=\"arrow-left.png\" width=\"30\">", 1, 30, 15, "arrowleft_png" },
        { "<img src=\"photo.jpg\" width=\"50\">", 1, 50, 25, "photo_jpg" },
        { "<img src=\"none.png\">", 0, 0, 0, "none_png" },
        { "<img src=menu.png>", 0, 0, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.html);
        // Cleared per case so the comparison sees only this page's lookup.
        view.lookedUp.clear();
        render (view, c.html);
        ASSERT_EQ (view.getImages().size(), c.images);
        EXPECT_EQ (view.lookedUp, juce::StringArray (c.lookedUp));

        if (c.images > 0)
        {
            EXPECT_EQ (view.getImages()[0]->getBounds().getWidth(), c.width);
            EXPECT_EQ (view.getImages()[0]->getBounds().getHeight(), c.height);
        }
    }
}

TEST (QorHtmlTextEdit, APictureThatCannotBeDecodedIsPlacedEmptyAndReservesNoLines)
{
    TestView view;
    // Thirteen bytes of text stored under the derived name, so the lookup succeeds but decoding
    // fails.
    view.files["broken_png"].append ("not a picture", 13);

    // No line ends are reserved for the broken picture, so "a" and "b" stay next to each other.
    EXPECT_EQ (render (view, "a<img src=\"broken.png\" width=\"40\">b"), "ab");
    ASSERT_EQ (view.getImages().size(), 1);
    // A component is still added for the broken picture, with empty bounds, so nothing is drawn.
    EXPECT_TRUE (view.getImages()[0]->getBounds().isEmpty());
}

TEST (QorHtmlTextEdit, PicturesKeepTheirPlaceOnTheTextWhenTheEditorScrollsWhileRendering)
{
    juce::String page;

    for (int i = 0; i < 40; ++i)
        page << "line " << i << "<br>";

    page << "<img src=\"pic.png\">after";

    // At 80 px high the short view's editor has to scroll while rendering 40 lines, whereas the
    // 4000 px tall view never does.
    TestView tall, shortView;
    tall.setSize (600, 4000);
    shortView.setSize (600, 80);

    for (auto* view : { &tall, &shortView })
    {
        view->files["pic_png"] = makePng (20, 40);
        render (*view, page);
        ASSERT_EQ (view->getImages().size(), 1);
    }

    // Equal bounds in both views show that the picture's place is taken in surface coordinates,
    // unaffected by how far the editor had scrolled.
    EXPECT_EQ (shortView.getImages()[0]->getBounds(), tall.getImages()[0]->getBounds());
    // Forty lines of at least 18 px each put the picture below 40 × 18 = 720.
    EXPECT_GT (tall.getImages()[0]->getY(), 40 * 18);
}

//==============================================================================
TEST (QorHtmlTextEdit, ClearEmptiesThePageAndOptionallyRestoresTheDefaultStyle)
{
    TestView view;
    view.files["pic_png"] = makePng (10, 10);
    // A custom background lets the test tell clear(false), which keeps it, from clear(true), which
    // restores black.
    view.setBackgroundColour (juce::Colours::darkblue);
    auto& editor = view.getTextEditor();

    // The <font> tag is never closed, so its colour, size and face are still in force when
    // clear(false) runs.
    view.setHtml ("<font color=\"#00ff00\" size=\"30\" face=\"Arial\">x <a href=\"a.htm\">l</a><img src=\"pic.png\">");
    ASSERT_EQ (view.getLinks().size(), 1);
    ASSERT_EQ (view.getImages().size(), 1);
    ASSERT_TRUE (view.findText ("x"));
    // A SafePointer becomes null when the component is deleted. This shows that clear deletes the
    // picture components and does not merely hide them.
    juce::Component::SafePointer<juce::Component> picture (view.getImages()[0]);

    view.clear (false);
    EXPECT_TRUE (editor.isEmpty());
    EXPECT_TRUE (view.getLinks().isEmpty());
    EXPECT_TRUE (view.getImages().isEmpty());
    EXPECT_EQ (picture.getComponent(), nullptr);
    EXPECT_EQ (view.getInsertPosition(), 0);
    EXPECT_EQ (view.lastSearch, "");
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colours::darkblue);

    // After clear(false) the open <font> style still applies: new text is Arial, 30 px and green.
    view.setHtml ("y");
    EXPECT_EQ (editor.getText(), "y");
    EXPECT_EQ (view.getFontName(), "Arial");
    EXPECT_EQ (runAt (view, 0)->font.getTypefaceName(), face ("Arial"));
    EXPECT_FLOAT_EQ (runAt (view, 0)->font.getHeight(), 30.0f);
    EXPECT_EQ (runAt (view, 0)->colour, juce::Colour (0xff00ff00));

    // clear(true) drops that carried style as well as the background colour.
    view.clear (true);
    view.setHtml ("z");
    EXPECT_EQ (view.getFontName(), "Verdana");
    EXPECT_EQ (runAt (view, 0)->font.getTypefaceName(), face ("Verdana"));
    EXPECT_FLOAT_EQ (runAt (view, 0)->font.getHeight(), 18.0f);
    EXPECT_EQ (runAt (view, 0)->font.getStyleFlags(), 0);
    EXPECT_EQ (runAt (view, 0)->colour, white);
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
}

TEST (QorHtmlTextEdit, ASecondSetHtmlAppendsAndKeepsTheStyle)
{
    TestView view;
    view.setHtml ("<b>one ");
    // The <b> left open by the first call still makes "two" bold. The link's range continues from
    // the appended text: "one two" has 7 characters, so "x" is at 7 to 8.
    view.setHtml ("two<a href=\"t.htm\">x</a>");

    EXPECT_EQ (view.getTextEditor().getText(), "one twox");
    EXPECT_EQ (runAt (view, 5)->font.getStyleFlags(), 1);
    ASSERT_EQ (view.getLinks().size(), 1);
    EXPECT_EQ (view.getLinks()[0].range, juce::Range<int> (7, 8));
}

TEST (QorHtmlTextEdit, TagTextGoesToTheCaretAndRunsToTheInsertPosition)
{
    // Appending after the owner moved the caret: a tag's line break lands at the caret, the next
    // run at the insert position (clamped to the end of the text).
    TestView view;
    view.setHtml ("abc");
    // Moves the caret to the start while the insert position stays at 3, after "abc".
    view.getTextEditor().setCaretPosition (0);
    view.setHtml ("<br>x");

    // The line end from <br> lands at the caret, at 0, giving "\nabc". "x" then goes to the insert
    // position clamped to the end, at 4, which leaves the insert position at 5.
    EXPECT_EQ (view.getTextEditor().getText(), "\nabcx");
    EXPECT_EQ (view.getInsertPosition(), 5);
}

TEST (QorHtmlTextEdit, ContentHeightFollowsTheLaidOutText)
{
    TestView view;
    view.setHtml ("short");
    const auto oneLine = view.getContentHeight();
    // The content height is the editor's laid-out text height. A single short line still exceeds
    // 20 px because of the 20 px top indent.
    EXPECT_EQ (oneLine, view.getTextEditor().getTextHeight());
    EXPECT_GT (oneLine, 20);

    view.setHtml ("<br>more<br>and more<h2>x</h2>");
    // Three more lines of at least 18 px each, plus the heading's lines, must add more than 54 px.
    EXPECT_GT (view.getContentHeight(), oneLine + 3 * 18);
    EXPECT_EQ (view.getContentHeight(), view.getTextEditor().getTextHeight());
}

//==============================================================================
TEST (QorHtmlTextEdit, MobileStyleShowsTheWholeTextInAViewportScrolledByDragging)
{
    TestView view;
    auto& editor = view.getTextEditor();
    // In mobile style the editor is shown whole inside the outer viewport, with a cover over it
    // that takes the pointer.
    view.setMobileStyle (true);

    ASSERT_NE (view.cover, nullptr);
    EXPECT_EQ (view.cover->getParentComponent(), &editor);
    EXPECT_TRUE (view.cover->isVisible());
    EXPECT_EQ (view.viewport.getViewedComponent(), &editor);
    EXPECT_EQ (view.viewport.getParentComponent(), &view);
    EXPECT_TRUE (view.viewport.isVisible());
    EXPECT_EQ (view.viewport.getBounds(), view.getLocalBounds());
    EXPECT_EQ (view.viewport.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::all);
    EXPECT_FALSE (view.viewport.isVerticalScrollBarShown());
    // The viewport can scroll, or else the editor already fits within the view.
    EXPECT_TRUE (view.viewport.canScrollVertically() || editor.getHeight() <= view.getHeight());

    juce::String page;
    for (int i = 0; i < 60; ++i)
        page << "line " << i << "<br>";

    view.setHtml (page);
    // The editor is made as tall as its content, so the outer viewport scrolls and the editor's
    // own scrolling is not used.
    EXPECT_EQ (editor.getHeight(), view.getContentHeight());
    EXPECT_EQ (view.cover->getBounds(), editor.getBounds());
    EXPECT_GT (editor.getHeight(), view.getHeight());
    EXPECT_TRUE (view.viewport.canScrollVertically());
    EXPECT_FALSE (view.viewport.canScrollHorizontally());

    // A hit further down brings its line to the top of the outer view.
    ASSERT_TRUE (view.findText ("line 30"));
    // A hit scrolls the outer viewport so that the top of the caret line is at the top of the
    // view.
    EXPECT_EQ (view.viewport.getViewPositionY(), editor.getCaretRectangle().getY());
    EXPECT_GT (view.viewport.getViewPositionY(), 0);

    // Switching it off only changes the flag and the layout.
    view.setMobileStyle (false);
    EXPECT_FALSE (view.mobileStyle);
    // The cover is kept after mobile style is switched off; only the flag and the editor's height
    // change back.
    EXPECT_NE (view.cover, nullptr);
    EXPECT_EQ (editor.getHeight(), view.getHeight());
}

//==============================================================================
TEST (QorHtmlTextEdit, FindTextSelectsTheNextOccurrenceAndWraps)
{
    TestView view;
    auto& editor = view.getTextEditor();
    // The bold tag adds no text, so the final "x" sits at 12, and the capital X at 4 never matches
    // "x".
    render (view, "x a X b x c <b>x</b>");
    ASSERT_EQ (editor.getText(), "x a X b x c x");

    struct Step
    {
        const char* text;
        bool found;
        int start, end;
        const char* lastSearch;
    };

    // The search continues after the previous hit and wraps to the start when nothing follows. A
    // failed search keeps the old selection, and an empty text clears the selection and restarts
    // from the beginning. Matching is case-sensitive.
    const Step steps[] = {
        { "x", true, 0, 1, "x" },
        { "x", true, 8, 9, "x" },
        { "x", true, 12, 13, "x" },
        { "x", true, 0, 1, "x" },              // wrapped to the start
        { "nothing", false, 0, 1, "nothing" }, // not found: the selection stays
        { "c", true, 10, 11, "c" },            // a new text continues after the last hit
        { "a", true, 2, 3, "a" },              // ... and wraps when nothing follows
        { "", false, 0, 0, "" },               // empty: selection cleared, search restarts
        { "x", true, 0, 1, "x" },
        { "A", false, 0, 1, "A" }, // case counts
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.text);
        EXPECT_EQ (view.findText (step.text), step.found);
        EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (step.start, step.end));
        EXPECT_EQ (view.lastSearch, step.lastSearch);
    }

    // clear(false) also resets lastSearch, so the next search starts from the beginning and not
    // after the old hit.
    view.clear (false);
    view.setHtml ("x x");
    EXPECT_TRUE (view.findText ("x"));
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 1));
}

//==============================================================================
TEST (QorHtmlTextEdit, IsSafeWebLinkAcceptsOnlyPlainWebAddresses)
{
    struct Case
    {
        const char* href;
        bool safe;
    };

    const Case cases[] = {
        { "http://example.com", true },
        { "https://example.com/", true },
        { "https://www.example.com/path/page.html?a=1&b=two#part", true },
        { "http://example.com:8080/x", true },
        { "https://example.com/a%20b", true },
        { "https://example.com/~user/(x)*+,;='!@[]", true },
        { "http://example.com/$(touch /tmp/pwned)", false },
        { "http://example.com/`id`", false },
        { "http://example.com/\"; rm -rf ~; \"", false },
        { "http://example.com/a b", false },
        { "http://example.com/a\\b", false },
        { "http://example.com/a\nb", false },
        { "http://example.com/a\tb", false },
        { "http://example.com/a<b>", false },
        { "http://example.com/a|b", false },
        { "http://example.com/a{b}", false },
        { "http://example.com/%", false },
        { "http://example.com/%4", false },
        { "http://example.com/%zz", false },
        { "http://", false },
        { "http:///path", false },
        { "http://-x.com", false },
        { "http://ex$ample.com", false },
        { "http://example.com:80a/", false },
        { "http://example.com:/", false },
        { "https://exa\xc3\xa9mple.com", false },
        { "http:example.com", false },
        { "httpx://example.com", false },
        { "HTTP://example.com", false },
        { "ftp://example.com", false },
        { "file:///etc/passwd", false },
        { "page.htm", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.href);
        // fromUTF8 turns the escaped bytes into the character é, so the non-ASCII host case tests
        // a real non-ASCII character.
        EXPECT_EQ (QorHtmlTextEdit::isSafeWebLink (juce::String::fromUTF8 (c.href)), c.safe);
    }
}

TEST (QorHtmlTextEdit, AClickOnALinkReachesOnLinkClickedOrTheWebBrowser)
{
    struct Case
    {
        const char* href;
        bool withCallback;
        const char* clicked;  // what onLinkClicked receives, or nullptr
        const char* launched; // what goes to the browser, or nullptr
    };

    const Case cases[] = {
        { "other-page.htm", true, "other-page.htm", nullptr },
        { "other-page.htm", false, nullptr, nullptr },
        { "http://example.com/x?a=1+2", true, nullptr, "http://example.com/x?a=1+2" },
        { "https://example.com", false, nullptr, "https://example.com" },
        { "HTTP://example.com", true, "HTTP://example.com", nullptr },
        { "http://example.com/$(reboot)", true, nullptr, nullptr },
        { "httpfoo", true, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.href);
        // A fresh view per case, so neither a callback nor earlier launches carry over.
        TestView view;
        juce::StringArray clicked;

        if (c.withCallback)
            view.onLinkClicked = [&] (const juce::String& href) { clicked.add (href); };

        view.setHtml (juce::String ("before <a href=\"") + c.href + "\">the link</a> after");
        ASSERT_EQ (view.getLinks().size(), 1);

        auto& editor = view.getTextEditor();
        // The view's mouseUp is called directly with an event on the editor, positioned in editor
        // coordinates at the centre of the link text.
        view.mouseUp (makeMouseEvent (editor, centreOfText (editor, view.getLinks()[0].range)));

        EXPECT_EQ (clicked, c.clicked != nullptr ? juce::StringArray (c.clicked) : juce::StringArray());
        EXPECT_EQ (view.openedWebLinks, c.launched != nullptr ? juce::StringArray (c.launched) : juce::StringArray());

        // A click beside the link follows nothing.
        clicked.clear();
        view.openedWebLinks.clear();
        // The range 0 to 6 is "before ", which is plain text next to the link.
        view.mouseUp (makeMouseEvent (editor, centreOfText (editor, { 0, 6 })));
        EXPECT_TRUE (clicked.isEmpty());
        EXPECT_TRUE (view.openedWebLinks.isEmpty());
    }
}

TEST (QorHtmlTextEdit, AClickInMobileStyleHitsTheLinkUnderTheCover)
{
    TestView view;
    view.setMobileStyle (true);
    juce::String page;

    for (int i = 0; i < 40; ++i)
        page << "line " << i << "<br>";

    page << "<a href=\"deep.htm\">deep link</a>";
    view.setHtml (page);
    juce::StringArray clicked;
    view.onLinkClicked = [&] (const juce::String& href) { clicked.add (href); };

    auto& editor = view.getTextEditor();
    // Scrolls to the bottom so the last link, after forty lines, is in sight.
    view.viewport.setViewPosition (0, editor.getHeight() - view.getHeight());
    // The event comes from the cover, which lies over the editor, and the link under that point
    // must still be found.
    view.mouseUp (makeMouseEvent (*view.cover, centreOfText (editor, view.getLinks()[0].range)));

    EXPECT_EQ (clicked, juce::StringArray ("deep.htm"));
}

TEST (QorHtmlTextEdit, HoveringALinkShowsTheHandAndTheUrlHint)
{
    TestView view;
    auto& editor = view.getTextEditor();
    view.setHtml ("plain <a href=\"http://example.com/page\">web</a> <a href=\"local.htm\">local</a>");
    const auto webCentre = centreOfText (editor, view.getLinks()[0].range);
    const auto localCentre = centreOfText (editor, view.getLinks()[1].range);
    const auto plainCentre = centreOfText (editor, { 0, 5 });

    view.mouseMove (makeMouseEvent (editor, webCentre));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (view.isHintVisible());
    EXPECT_EQ (view.getHintText(), "http://example.com/page");
    // The hint text is measured in 14 px Arial. The hint sits 15 px right of and below the
    // pointer, is the text width plus 10 px wide, and is 25 px high.
    const juce::Font hintFont ("Arial", 14.0f, juce::Font::plain);
    EXPECT_EQ (view.getHintBounds(),
               juce::Rectangle<int> (juce::roundToInt (webCentre.x) + 15, juce::roundToInt (webCentre.y) + 15,
                                     (int) std::ceil (hintFont.getStringWidthFloat ("http://example.com/page")) + 10,
                                     25));

    view.mouseMove (makeMouseEvent (editor, localCentre));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // A local link shows the hand cursor but no hint; hints are only shown for web addresses.
    EXPECT_FALSE (view.isHintVisible());

    view.mouseMove (makeMouseEvent (editor, plainCentre));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_FALSE (view.isHintVisible());

    // With hints turned off, a web link still shows the hand, but no hint appears.
    view.setShowUrlHints (false);
    view.mouseMove (makeMouseEvent (editor, webCentre));
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_FALSE (view.isHintVisible());
}

TEST (QorHtmlTextEdit, AHintNearTheEdgeIsPushedBackInsideTheView)
{
    TestView view;
    // A small view, so a hint near the right edge would spill out.
    view.setSize (300, 120);
    auto& editor = view.getTextEditor();
    view.setHtml ("<br><br><br>xxxxxxxxxxxxxxxxxxxxxxxxx<a href=\"http://example.com/a/long/address\">web</a>");
    ASSERT_EQ (view.getLinks().size(), 1);

    const auto centre = centreOfText (editor, view.getLinks()[0].range);
    // Guards the premise: at its usual place the hint would end past the 300 px right edge.
    ASSERT_GT (centre.x + 15 + 150, 300.0f);
    view.mouseMove (makeMouseEvent (editor, centre));
    ASSERT_TRUE (view.isHintVisible());

    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const auto hint = view.getHintBounds();
    // The hint is moved left until its right edge meets the view's edge exactly.
    EXPECT_EQ (hint.getRight(), 300);
    EXPECT_LE (hint.getBottom(), 120);
    EXPECT_GE (hint.getX(), 0);
    // Samples the snapshot 2 px below the hint's top, at its middle, to check that the hint is
    // painted at its moved place.
    EXPECT_EQ (image.getPixelAt (hint.getCentreX(), hint.getY() + 2), juce::Colour (0xfff5f5dc));
}

//==============================================================================
namespace
{
/** Sends a mouse press, a drag through the given points and a release to a window's peer, as the
    system's mouse would. */
void dragThrough (juce::ComponentPeer& peer, std::initializer_list<juce::Point<float>> points)
{
    // Each event is 20 ms after the last one, so the viewport sees a steady drag speed.
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::Point<float> p, juce::ModifierKeys mods)
    {
        // Events go to the window's peer, so the positions are in the view's own coordinates, as
        // the view is the window.
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 20);
        kestrum::test::pumpMessages (5); // the drag's speed is measured on the clock
    };

    const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto first = true;
    juce::Point<float> last;

    for (const auto& p : points)
    {
        // Before the first press the pointer moves in with no button held, as a real mouse would.
        if (first)
            send (p, {}); // the pointer arrives

        send (p, down);
        first = false;
        last = p;
    }

    // The release comes at the last point, with no button held. A single point thus gives a move,
    // a press and a release: a click.
    send (last, {});
}

/** Counts the ticks of a timer as fast as the viewport's glide after a drag. */
struct GlideRateTicks : juce::Timer
{
    // Ticks at 60 Hz, the rate the comment above relates to the viewport's glide.
    GlideRateTicks() { startTimerHz (60); }
    // Stops the timer before the object goes away, so no callback reaches a destroyed counter.
    ~GlideRateTicks() override { stopTimer(); }
    void timerCallback() override { ++count; }
    int count = 0;
};
} // namespace

TEST (QorHtmlTextEdit, InMobileStyleADragScrollsTheTextAndAReleaseOverALinkFollowsIt)
{
    // A real window and peer are needed, so the test is skipped without a display.
    if (! kestrum::test::hasDisplay())
        GTEST_SKIP() << "needs a display";

    TestView view;
    view.setMobileStyle (true);
    juce::String page;

    for (int i = 0; i < 60; ++i)
        page << "line " << i << " <a href=\"line" << i << ".htm\">link " << i << "</a><br>";

    view.setHtml (page);
    juce::StringArray clicked;
    view.onLinkClicked = [&] (const juce::String& href) { clicked.add (href); };

    // A temporary window, shown through the desktop, so real pointer events reach the viewport.
    view.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view.setVisible (true);
    // Posted messages are delivered so the window is shown and its peer exists before it is used.
    EXPECT_TRUE (kestrum::test::deliverPostedMessages());
    auto* peer = view.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_EQ (view.viewport.getViewPositionY(), 0);

    // The last link well inside the view, and where it is.
    auto& editor = view.getTextEditor();
    // Returns the index of the last link whose centre lies in the view shrunk by 40 px at the top
    // and bottom, and stores that centre in view coordinates. It returns -1 when no link
    // qualifies.
    const auto lastLinkInView = [&] (juce::Point<float>& where) {
        int last = -1;
        for (int i = 0; i < view.getLinks().size(); ++i)
        {
            const auto centre = editor.getTextBounds (view.getLinks()[i].range).getBounds().getCentre();
            const auto p = view.getLocalPoint (&editor, centre).toFloat();
            // The 40 px margins keep out links that are only partly on screen.
            if (view.getLocalBounds().toFloat().reduced (0.0f, 40.0f).contains (p))
            {
                last = i;
                where = p;
            }
        }
        return last;
    };
    juce::Point<float> inView;
    const int lastBeforeTheDrag = lastLinkInView (inView);

    // A drag upwards over plain text scrolls the outer view by at least the
    // distance dragged (the viewport may glide on a little after the release).
    dragThrough (*peer, { { 20.0f, 350.0f }, { 20.0f, 300.0f }, { 20.0f, 250.0f }, { 20.0f, 150.0f } });
    // The drag runs from 350 to 150, which is 200 px. Allowing 198 leaves a little room for
    // rounding.
    EXPECT_GE (view.viewport.getViewPositionY(), 198);
    // A drag over text in mobile style scrolls the view and must not select anything.
    EXPECT_EQ (view.getTextEditor().getHighlightedRegion().getLength(), 0);

    // Wait until the view has come to rest: it stays put over ten ticks of a timer as
    // fast as the glide's (however slowly a loaded machine delivers them).
    {
        GlideRateTicks ticks;
        // stillSince is the tick count at the view's last movement; it is reset whenever the
        // position changes.
        int position = view.viewport.getViewPositionY(), stillSince = 0;
        EXPECT_TRUE (kestrum::test::waitFor ([&] {
            if (const int now = view.viewport.getViewPositionY(); now != position)
            {
                position = now;
                stillSince = ticks.count;
            }
            // The view counts as at rest once ten ticks have passed with no movement.
            return ticks.count - stillSince >= 10;
        }));
    }

    // A click on a link that the drag brought into view (however far the view glided
    // after the release) follows it.
    const int target = lastLinkInView (inView);
    // The drag must have brought a later link into the shrunk view; otherwise the click below
    // would prove nothing.
    ASSERT_GT (target, lastBeforeTheDrag) << "the drag brought later links into view";
    clicked.clear();
    // A single point gives a move, a press and a release on the link's centre.
    dragThrough (*peer, { inView });
    // Exactly one link must be followed: the one that was clicked.
    EXPECT_EQ (clicked.joinIntoString (","), "line" + juce::String (target) + ".htm");

    // The window is removed before the view is destroyed at the end of the test.
    view.removeFromDesktop();
}
