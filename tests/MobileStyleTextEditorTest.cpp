/*
 * Tests MobileStyleTextEditor, a text-entry overlay that covers its owner's area with a prompt, a
 * single-line field with a clear button, an OK button and an optional hint. OverlayHost places it
 * over a 1024 x 512 host with a translucent background and records every text passed to onCommit.
 * showEditor (true, ...) lays the parts out as fractions of the area, fades the overlay in and
 * schedules a focus step about 250 ms later. Return or OK commit the text, while Escape or a click
 * outside the field cancel; each of these hides the overlay. Constructor arguments limit the
 * length and the allowed characters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "widgets/MobileStyleTextEditor.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// The editor's use: an overlay covering its 1024 x 512 area.
struct OverlayHost
{
    // A maxLength of 0 and an empty allowed string put no restriction on typing, as the input test
    // shows.
    explicit OverlayHost (int maxLength = 0, const juce::String& allowed = {})
        : overlay (std::make_unique<MobileStyleTextEditor> (maxLength, allowed))
    {
        host.setSize (1024, 512);
        host.addChildComponent (*overlay);
        overlay->setBounds (host.getLocalBounds());
        overlay->setColour (juce::Label::backgroundColourId, juce::Colour (0xf02a2a2a));
        overlay->onCommit = [this] (const juce::String& text) { commits.add (text); };
    }

    void type (const juce::String& text)
    {
        // Each character goes as a key press straight to the field, so typing needs neither focus
        // nor a window.
        for (auto c : text)
            overlay->getTextField().keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    }

    juce::Component host;
    std::unique_ptr<MobileStyleTextEditor> overlay;
    juce::StringArray commits;
};

// Counts direct TextButton children of the overlay; the OK button is the only one expected.
int countOkButtons (juce::Component& overlay)
{
    int n = 0;
    for (auto* child : overlay.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            ++n;
    return n;
}
} // namespace

TEST (MobileStyleTextEditor, LaysOutPromptFieldAndOkButton)
{
    OverlayHost h (32);
    h.overlay->setHint ("Keep the same name to overwrite the current Program.");
    h.overlay->showEditor (true, "Save Program as:", "DEFAULT PROGRAM", 480, 36);

    EXPECT_TRUE (h.overlay->isVisible());
    auto& prompt = h.overlay->getPromptLabel();
    auto& field = h.overlay->getTextField();
    auto* ok = h.overlay->getOkButton();
    ASSERT_NE (ok, nullptr);

    // The prompt font is 0.85 of the 36 px row height (30.6 px), and the prompt is as wide as its
    // text at that font, rounded up.
    const juce::Font f (juce::Font::getDefaultSansSerifFontName(), 0.85f * 36.0f, juce::Font::plain);
    EXPECT_EQ (prompt.getWidth(), (int) std::ceil (f.getStringWidthFloat ("Save Program as:")));
    EXPECT_EQ (prompt.getHeight(), 36);
    EXPECT_NEAR (prompt.getBounds().getCentreX(), 512, 1);
    EXPECT_NEAR (prompt.getBounds().getCentreY(), 26, 1); // 5 % of 512
    bool clicks = true, childClicks = true;
    // The prompt lets clicks through to the overlay, which is why a click on it cancels like a
    // background click.
    prompt.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    EXPECT_EQ (field.getWidth(), 480);
    EXPECT_EQ (field.getHeight(), 36);
    EXPECT_NEAR (field.getBounds().getCentreX(), 471, 1); // 46 % of 1024
    EXPECT_NEAR (field.getBounds().getCentreY(), 82, 1);  // 16 % of 512
    EXPECT_EQ (field.getText(), "DEFAULT PROGRAM");
    EXPECT_FLOAT_EQ (field.getFont().getHeight(), 30.6f);
    EXPECT_FALSE (field.isMultiLine());

    // OK is 80 x 36, 5 px right of the field and aligned with its top.
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (field.getRight() + 5, field.getY(), 80, 36));
    EXPECT_EQ (ok->getButtonText(), "OK");

    auto& hint = h.overlay->getHintLabel();
    EXPECT_TRUE (hint.isVisible());
    EXPECT_EQ (hint.getHeight(), 160);
    EXPECT_NEAR (hint.getBounds().getCentreY(), 128, 1); // 25 % of 512
    EXPECT_TRUE (hint.getFont().isItalic());

    const auto image = snapshot (*h.overlay);
    writePng (image, "text-entry-overlay");
    // At (20, 300) only the overlay's background is drawn, so the pixel is the Label background
    // colour the host set.
    EXPECT_TRUE (pixelIs (image, 20, 300, juce::Colour (0xf02a2a2a)));

    // The clear button: a square inset 6 px at the field's right end, a white circle
    // (the contrast of the transparent field background) with a black cross.
    const auto button = field.getClearButtonBounds();
    // For a 480 x 36 field the square is 36 - 2 * 6 = 24 px at x 480 - 36 + 6 = 450; the sample 8
    // px left of its centre must be white within 4, the centre black within 60.
    EXPECT_EQ (button, juce::Rectangle<float> (480.0f - 36.0f + 6.0f, 6.0f, 24.0f, 24.0f));
    const auto centre = field.getPosition() + button.getCentre().toInt();
    EXPECT_TRUE (pixelIs (image, centre.x - 8, centre.y, juce::Colour (0xffffffff), 4)) << "circle";
    EXPECT_TRUE (pixelIs (image, centre.x, centre.y, juce::Colour (0xff000000), 60)) << "cross";
}

TEST (MobileStyleTextEditor, ReturnOkEscapeAndClicksDecideWhatIsCommitted)
{
    const struct
    {
        const char* what;
        std::function<void (OverlayHost&)> act;
        juce::StringArray expected;
    } cases[] = {
        { "Return commits the text",
          [] (OverlayHost& h) { h.overlay->getTextField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); },
          { "Organ 1x" } },
        { "OK commits the text", [] (OverlayHost& h) { h.overlay->getOkButton()->triggerClick(); }, { "Organ 1x" } },
        { "Escape cancels",
          [] (OverlayHost& h) { h.overlay->getTextField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
          {} },
        { "a click on the background cancels", [] (OverlayHost& h) { click (*h.overlay, { 30.0f, 400.0f }); }, {} },
        { "a click on the prompt cancels",
          [] (OverlayHost& h) {
              click (*h.overlay, h.overlay->getPromptLabel().getBounds().getCentre().toFloat());
          },
          {} },
    };

    // Each case starts a fresh overlay with "Organ 1", moves the caret to the end and types "x",
    // so a commit yields "Organ 1x"; posted messages are delivered before checking, and every
    // outcome leaves the overlay hidden.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OverlayHost h;
        h.overlay->showEditor (true, "Save Program as:", "Organ 1", 480, 36);
        h.overlay->getTextField().moveCaretToEnd();
        h.type ("x");

        c.act (h);
        EXPECT_TRUE (deliverPostedMessages());

        EXPECT_EQ (h.commits, c.expected);
        EXPECT_FALSE (h.overlay->isVisible());
    }
}

TEST (MobileStyleTextEditor, ReturnOnAnEmptyFieldCommitsEmptyText)
{
    OverlayHost h;
    h.overlay->showEditor (true);
    h.overlay->getTextField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (deliverPostedMessages());
    // An empty field still commits once, with an empty string.
    EXPECT_EQ (h.commits, juce::StringArray (juce::String()));
}

TEST (MobileStyleTextEditor, AClickOnTheFieldKeepsTheOverlayOpen)
{
    OverlayHost h;
    h.overlay->showEditor (true, "Enter: ", "abc");
    // A click on the field itself neither commits nor hides the overlay.
    click (*h.overlay, h.overlay->getTextField().getBounds().getCentre().toFloat());
    EXPECT_TRUE (h.overlay->isVisible());
    EXPECT_TRUE (h.commits.isEmpty());
}

TEST (MobileStyleTextEditor, ClearButtonEmptiesTheFieldWithoutCommitting)
{
    OverlayHost h;
    h.overlay->showEditor (true, "Search in this page: ", "drawbar", 560, 36);
    auto& field = h.overlay->getTextField();

    int changes = 0;
    field.onTextChange = [&] { ++changes; };

    // A click beside the button leaves the text alone; one on it empties the field.
    click (field, { 20.0f, 18.0f });
    EXPECT_EQ (field.getText(), "drawbar");

    click (field, field.getClearButtonBounds().getCentre());
    EXPECT_EQ (field.getText(), "");
    EXPECT_TRUE (deliverPostedMessages());
    // Clearing fires no onTextChange, commits nothing and keeps the overlay open.
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (h.commits.isEmpty());
    EXPECT_TRUE (h.overlay->isVisible());
}

TEST (MobileStyleTextEditor, InputRestrictionsRefuseWhatDoesNotFit)
{
    const struct
    {
        int maxLength;
        const char* allowed;
        const char* typed;
        const char* expected;
    } cases[] = {
        { 32, "", "0123456789012345678901234567890123", "01234567890123456789012345678901" },
        { 0, "", "Any text, even ~!@#$%^&*()", "Any text, even ~!@#$%^&*()" },
        { 0, "ABC", "AxBxCxD", "ABC" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        OverlayHost h (c.maxLength, c.allowed);
        h.overlay->showEditor (true);
        h.type (c.typed);
        EXPECT_EQ (h.overlay->getTextField().getText(), juce::String (c.expected));
    }
}

TEST (MobileStyleTextEditor, ShowingAgainLeavesExactlyOneOkButtonAndHidingKeepsTheContent)
{
    OverlayHost h;
    h.overlay->showEditor (true, "First: ", "one");
    h.overlay->showEditor (true, "Second: ", "two");
    // A second showEditor reuses the OK button instead of adding another, and hiding keeps the
    // text.
    EXPECT_EQ (countOkButtons (*h.overlay), 1);
    EXPECT_EQ (h.overlay->getTextField().getText(), "two");

    h.overlay->showEditor (false);
    EXPECT_FALSE (h.overlay->isVisible());
    EXPECT_EQ (h.overlay->getTextField().getText(), "two");
    EXPECT_EQ (countOkButtons (*h.overlay), 1);
}

TEST (MobileStyleTextEditor, FadesInOverTwoHundredMilliseconds)
{
    OverlayHost h;
    h.overlay->showEditor (true);
    EXPECT_TRUE (h.overlay->isVisible());
    // The alpha is below 1 right after showing and must reach exactly 1.
    EXPECT_LT (h.overlay->getAlpha(), 1.0f);
    EXPECT_TRUE (waitFor ([&h] { return h.overlay->getAlpha() == 1.0f; }));
}

TEST (MobileStyleTextEditor, FocusStepRunsAQuarterSecondAfterShowing)
{
    // The focus step makes the field visible before it takes the focus; a field hidden right
    // after showEditor shows when the step has run (the focus itself needs a focused window).
    OverlayHost h;
    h.overlay->showEditor (true, "Enter: ", "abc");
    const auto start = juce::Time::getMillisecondCounter();
    auto& field = h.overlay->getTextField();
    // The field is hidden right after showing; only the focus step makes it visible again, no
    // sooner than 250 ms later.
    field.setVisible (false);

    EXPECT_TRUE (waitFor ([&field] { return field.isVisible(); }));
    EXPECT_GE ((int) (juce::Time::getMillisecondCounter() - start), 250);
}

TEST (MobileStyleTextEditor, DeletedBeforeTheFocusStepLeavesItHarmless)
{
    OverlayHost h;
    h.overlay->showEditor (true, "Save Program as:", "x");
    h.overlay.reset();
    // The overlay is destroyed before its step runs; waiting past 400 ms lets the step fire, and
    // the test passes if nothing fails.
    EXPECT_TRUE (waitPast (400)); // the 250 ms focus step runs and finds no overlay
    SUCCEED();
}

TEST (MobileStyleTextEditorOnScreen, TheFieldTakesTheFocusAfterAQuarterSecond)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    OverlayHost h;
    // Gives the host a control that owns the keyboard focus before the overlay appears.
    juce::TextEditor elsewhere; // another control of the owner that holds the focus at first
    h.host.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 0, 100, 30);
    h.host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    h.host.setVisible (true);

    // Only a focused window hands the keyboard focus on, and other test processes on the same
    // display may take it: the check counts only while this window keeps the focus throughout.
    // Taking the focus asks the server for it; the window's own focus events come in later.
    auto* peer = h.host.getPeer();
    elsewhere.grabKeyboardFocus();
    waitFor ([&] { return peer->isFocused() && elsewhere.hasKeyboardFocus (false); });
    EXPECT_TRUE (deliverPostedMessages());
    bool windowKeptFocus = peer->isFocused() && elsewhere.hasKeyboardFocus (false);

    // A focus seen less than a quarter second after showing came early (the clock is read
    // after the focus, and before showing). A loaded machine may look only later.
    const auto shownAt = juce::Time::getMillisecondCounter();
    h.overlay->showEditor (true, "Enter: ", "abc");
    auto& field = h.overlay->getTextField();
    bool focusedEarly = false;

    // Each poll records whether the window lost the focus and whether the field got it under 250
    // ms after showing; polling stops once the field is focused or the window lost the focus.
    waitFor ([&] {
        windowKeptFocus = windowKeptFocus && peer->isFocused();
        const bool focused = field.hasKeyboardFocus (false);
        focusedEarly = focusedEarly || (focused && (int) (juce::Time::getMillisecondCounter() - shownAt) < 250);
        return focused || ! windowKeptFocus;
    });
    const bool focusedLater = field.hasKeyboardFocus (false);

    // The overlay is destroyed and the window taken off the desktop before any skip, so nothing
    // stays on screen.
    h.overlay.reset();
    h.host.removeFromDesktop();

    if (! windowKeptFocus)
        GTEST_SKIP() << "another window took the focus";

    EXPECT_FALSE (focusedEarly);
    EXPECT_TRUE (focusedLater);
}
