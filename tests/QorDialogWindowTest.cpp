/*
 * Tests for QorDialogWindow, a fixed-size dialog that shows one of several types (info, autoClose,
 * error, okCancel, busy) and reports its answer through a bool callback. Most tests call
 * showDialog, then drive the dialog by hand, calling timerCallback, keyPressed or clicking its
 * buttons, and read back its state or its pixels through snapshot and pixelIs. DialogHost embeds
 * the dialog as a hidden child of a larger component with a body colour of its own, and each test
 * builds a fresh one. The OnScreen tests put the host on the desktop to check modal state, focus,
 * fade-in and real timer ticks, and skip when there is no display.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "widgets/QorDialogWindow.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// Title bar colour the tests expect, always seen blended over the body colour; kErrorBody is the
// body an error dialog gets even though the host sets kOwnBody.
const juce::Colour kTitleBar (0xffa0a0a0);
const juce::Colour kErrorBody (0xfac02020);
const juce::Colour kOwnBody (0xfa1a1010);

// The editor's way of using the dialog: a hidden child of a larger component, with its
// own body colour.
struct DialogHost
{
    // The dialog is added hidden, so only showDialog makes it visible; with 1024 x 512 the 400 x
    // 200 dialog centres at ((1024 - 400) / 2, (512 - 200) / 2) = (312, 156).
    DialogHost()
    {
        host.setSize (1024, 512);
        dialog.setColour (juce::AlertWindow::backgroundColourId, kOwnBody);
        host.addChildComponent (dialog);
    }

    // Hides first, which the on-screen tests show ends the modal state, so no modal entry outlives
    // the test; only hosts put on the desktop are removed from it.
    ~DialogHost()
    {
        dialog.hideDialog();
        if (host.isOnDesktop())
            host.removeFromDesktop();
    }

    juce::Component host;
    QorDialogWindow dialog;
};

// Predicts the pixel seen when a possibly translucent colour is painted over another, for example
// the half-white countdown cover over the title bar.
juce::Colour blend (juce::Colour under, juce::Colour over)
{
    return under.overlaidWith (over);
}
} // namespace

// Defaults before any show: type -1 and a progress step of 2.
TEST (QorDialogWindow, StartsHiddenWithFixedSizeAndTwoPixelStep)
{
    QorDialogWindow dialog;
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getWidth(), 400);
    EXPECT_EQ (dialog.getHeight(), 200);
    EXPECT_EQ (dialog.getDialogType(), -1);
    EXPECT_EQ (dialog.getProgressStep(), 2.0f);
    EXPECT_FALSE (dialog.getCancelButton().isVisible());
    // The cancel button already has its okCancel place while hidden; a lone OK sits at (400 - 120)
    // / 2 = 140, while okCancel puts OK at 40 and Cancel at 240.
    EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (240, 160, 120, 30));
    EXPECT_EQ (dialog.getOkButton().getButtonText(), "OK");
    EXPECT_EQ (dialog.getCancelButton().getButtonText(), "Cancel");
}

TEST (QorDialogWindow, ButtonsAndBodyColourPerType)
{
    // One row per type: which buttons show, where OK sits and which body colour is used.
    const struct
    {
        int type;
        bool okVisible;
        juce::Rectangle<int> ok;
        bool cancelVisible;
        juce::Colour body;
    } cases[] = {
        { QorDialogWindow::info, true, { 140, 160, 120, 30 }, false, kOwnBody },
        { QorDialogWindow::autoClose, true, { 140, 160, 120, 30 }, false, kOwnBody },
        { QorDialogWindow::error, true, { 140, 160, 120, 30 }, false, kErrorBody },
        { QorDialogWindow::okCancel, true, { 40, 160, 120, 30 }, true, kOwnBody },
        { QorDialogWindow::busy, false, {}, false, kOwnBody },
    };

    // One host is reused, so each showDialog also replaces the previous type's layout.
    DialogHost h;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        h.dialog.showDialog (c.type, "TITLE", "Message", nullptr);

        EXPECT_TRUE (h.dialog.isVisible());
        EXPECT_EQ (h.dialog.getBounds(), juce::Rectangle<int> (312, 156, 400, 200)); // centred in 1024 x 512
        EXPECT_EQ (h.dialog.getOkButton().isVisible(), c.okVisible);
        if (c.okVisible)
        {
            EXPECT_EQ (h.dialog.getOkButton().getBounds(), c.ok);
        }
        EXPECT_EQ (h.dialog.getCancelButton().isVisible(), c.cancelVisible);
        EXPECT_EQ (h.dialog.getBackgroundColour(), c.body);
        // The description joins title and message in a fixed format, with no separator between the
        // message and "Text:".
        EXPECT_EQ (h.dialog.getDescription(), "Alert window: TITLEText: Message");

        const auto image = snapshot (h.dialog);
        EXPECT_TRUE (pixelIs (image, 300, 110, c.body, 3)) << "body";
        // At x = 390 the autoClose countdown cover still spans the title bar, because at progress
        // 0 it reaches to x = 402.
        EXPECT_TRUE (pixelIs (image, 390, 17, c.type == QorDialogWindow::autoClose
                                                  ? blend (blend (c.body, kTitleBar), juce::Colour (0x80ffffff))
                                                  : blend (c.body, kTitleBar),
                              3))
            << "title bar";
        // Rounded corners: the corner pixels are not (fully) painted.
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x80);
        EXPECT_LT (image.getPixelAt (399, 199).getAlpha(), 0x80);
        writePng (image, "dialog-type-" + juce::String (c.type));
    }
}

// No colour is set on this dialog, so its body comes from the look and feel.
TEST (QorDialogWindow, BodyFallsBackToTheLookAndFeel)
{
    juce::Component host;
    host.setSize (800, 600);
    QorDialogWindow dialog;
    host.addChildComponent (dialog);

    dialog.showDialog (QorDialogWindow::info, "T", "M", nullptr);
    EXPECT_EQ (dialog.getBackgroundColour(),
               dialog.getLookAndFeel().findColour (juce::AlertWindow::backgroundColourId));
    dialog.hideDialog();
}

TEST (QorDialogWindow, CountdownBarShrinksTwoPixelsPerTickAndClosesWithoutAnswer)
{
    DialogHost h;
    int answers = 0;
    h.dialog.showDialog (QorDialogWindow::autoClose, "", "Saved.", [&] (bool) { ++answers; });

    const auto plainBar = blend (kOwnBody, kTitleBar);
    const auto coveredBar = blend (plainBar, juce::Colour (0x80ffffff));

    for (int ticks : { 0, 50, 120, 190 })
    {
        SCOPED_TRACE (ticks);
        // Each direct call to timerCallback adds the 2 pixel step to the progress; the loop runs
        // until the progress reaches 2 * ticks.
        while (h.dialog.getProgress() < 2.0f * (float) ticks)
            h.dialog.timerCallback();

        // At 50 ticks barEnd = 302, so x = 294 must show the cover and x = 310 the plain bar.
        const int barEnd = 2 + 400 - 2 * ticks; // the bar is (2, 2, w - progress, 30)
        const auto image = snapshot (h.dialog);
        EXPECT_TRUE (pixelIs (image, barEnd - 8, 20, coveredBar, 3));
        // At 0 ticks barEnd = 402 lies past the dialog, so only the covered side is checked; at
        // 190 ticks barEnd = 22 and the plain bar is checked at x = 30.
        if (barEnd + 8 < 398)
        {
            EXPECT_TRUE (pixelIs (image, barEnd + 8, 20, plainBar, 3));
        }
    }

    // 200 ticks in all: the dialog closes itself on the last one and gives no answer.
    int ticks = 190;
    // The limit of 250 ends the loop if the dialog never closes, and the failure then shows in the
    // expected count of 200.
    while (h.dialog.isVisible() && ticks < 250)
    {
        h.dialog.timerCallback();
        ++ticks;
    }

    EXPECT_EQ (ticks, 200);
    EXPECT_FALSE (h.dialog.isVisible());
    EXPECT_EQ (answers, 0);
}

TEST (QorDialogWindow, BusyPendulumSwingsAroundTheBottomCentre)
{
    DialogHost h;
    h.dialog.showDialog (QorDialogWindow::busy, "Please wait", "", nullptr);

    const juce::Colour ink (0xfffafafa);

    for (int ticks : { 0, 4, 8, 20 })
    {
        SCOPED_TRACE (ticks);
        // Recomputes the phase the dialog keeps as its progress: 0.2 per tick, wrapped by 2 pi
        // once past pi. At 16 ticks 3.2 becomes about -3.083, so at 20 ticks the phase is about
        // -2.283.
        float phase = 0.0f;
        for (int i = 0; i < ticks; ++i)
        {
            phase += 0.2f;
            if (phase > 3.1415927f)
                phase -= 6.2831855f;
        }

        // The tolerance absorbs float differences between this sum and the dialog's own.
        while (std::abs (h.dialog.getProgress() - phase) > 1.0e-4f)
            h.dialog.timerCallback();

        // The bob swings 200 plus or minus 40 across and rises up to 10 from y = 180. At 4 ticks
        // the phase is 0.8, sin is about 0.717, so the bob sits at (229, 175).
        const float s = std::sin (phase);
        const int bobX = (int) std::lround (200.0f * (1.0f + 0.2f * s));
        const int bobY = (int) std::lround (180.0f - 10.0f * s * s);

        const auto image = snapshot (h.dialog);
        EXPECT_TRUE (pixelIs (image, bobX, bobY, ink, 3)) << "bob centre";
        EXPECT_TRUE (pixelIs (image, bobX + 15, bobY, ink, 3)) << "inside the bob";
        // Fifteen pixels right of the centre is inside the bob; 26 right and 15 up is outside it
        // and shows the body.
        EXPECT_TRUE (pixelIs (image, bobX + 26, bobY - 15, kOwnBody, 3)) << "outside the bob";
        // The rod's pivot stays at (200, 102) whatever the phase.
        EXPECT_TRUE (pixelIs (image, 200, 102, ink, 3)) << "the rod's pivot";
        if (ticks == 4)
            writePng (image, "dialog-busy");
    }
}

// Plain Return answers true and plain Escape false; the same keys with a modifier, or any other
// key, answer nothing and leave the dialog open.
TEST (QorDialogWindow, ReturnAndEscapeAnswerAndTheKeyTravelsOn)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    const struct
    {
        int type;
        juce::KeyPress key;
        int expectedAnswer; // -1 = none
        bool closes;
    } cases[] = {
        { QorDialogWindow::okCancel, K (K::returnKey), 1, true },
        { QorDialogWindow::okCancel, K (K::escapeKey), 0, true },
        { QorDialogWindow::okCancel, K (K::returnKey, M::shiftModifier, 0), -1, false },
        { QorDialogWindow::okCancel, K (K::escapeKey, M::ctrlModifier, 0), -1, false },
        { QorDialogWindow::okCancel, K (K::returnKey, M::altModifier, 0), -1, false },
        { QorDialogWindow::okCancel, K ('a'), -1, false },
        { QorDialogWindow::info, K (K::escapeKey), 0, true },
        { QorDialogWindow::busy, K (K::returnKey), 1, true },
        { QorDialogWindow::autoClose, K (K::returnKey), 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " key " << c.key.getTextDescription());
        DialogHost h;
        int answer = -1, calls = 0;
        h.dialog.showDialog (c.type, "T", "M", [&] (bool ok) {
            answer = ok ? 1 : 0;
            ++calls;
        });

        // keyPressed returns false in every case, so the key goes on to other listeners even when
        // it answered the dialog.
        EXPECT_FALSE (h.dialog.keyPressed (c.key, &h.dialog));
        EXPECT_EQ (answer, c.expectedAnswer);
        EXPECT_EQ (calls, c.expectedAnswer < 0 ? 0 : 1);
        EXPECT_EQ (h.dialog.isVisible(), ! c.closes);
    }
}

TEST (QorDialogWindow, ButtonsAnswerAndAnEmptyCallbackJustCloses)
{
    DialogHost h;
    std::vector<bool> answers;
    const auto record = [&] (bool ok) { answers.push_back (ok); };

    h.dialog.showDialog (QorDialogWindow::okCancel, "DELETE PROGRAM?", "Sure?", record);
    // (60, 15) is the centre of a 120 x 30 button in its own coordinates.
    click (h.dialog.getCancelButton(), { 60.0f, 15.0f });
    EXPECT_FALSE (h.dialog.isVisible());

    h.dialog.showDialog (QorDialogWindow::okCancel, "DELETE PROGRAM?", "Sure?", record);
    click (h.dialog.getOkButton(), { 60.0f, 15.0f });
    EXPECT_EQ (answers, (std::vector<bool> { false, true }));

    // An autoClose dialog answered by OK gives true.
    h.dialog.showDialog (QorDialogWindow::autoClose, "", "", record);
    click (h.dialog.getOkButton(), { 60.0f, 15.0f });
    EXPECT_EQ (answers.back(), true);

    // With no callback the OK button only closes the dialog, so the recorded answers stay at
    // three.
    h.dialog.showDialog (QorDialogWindow::error, "ERROR!", "Could not save.", nullptr);
    click (h.dialog.getOkButton(), { 60.0f, 15.0f });
    EXPECT_FALSE (h.dialog.isVisible());
    EXPECT_EQ (answers.size(), 3u);
}

TEST (QorDialogWindow, ShowingAgainReplacesContentAndDropsTheOldCallback)
{
    DialogHost h;
    int first = 0, second = 0;

    h.dialog.showDialog (QorDialogWindow::autoClose, "First", "one", [&] (bool) { ++first; });
    h.dialog.timerCallback();
    // Moved away so the next show must centre it again.
    h.dialog.setTopLeftPosition (0, 0);
    h.dialog.showDialog (QorDialogWindow::okCancel, "Second", "two", [&] (bool) { ++second; });

    EXPECT_EQ (h.dialog.getTitle(), "Second");
    EXPECT_EQ (h.dialog.getMessage(), "two");
    // Progress restarts at 0 for the new dialog.
    EXPECT_EQ (h.dialog.getProgress(), 0.0f);
    EXPECT_EQ (h.dialog.getBounds().getCentre(), h.host.getLocalBounds().getCentre());

    // The countdown of the first dialog is gone: ticks do nothing to an okCancel dialog.
    for (int i = 0; i < 300; ++i)
        h.dialog.timerCallback();
    EXPECT_TRUE (h.dialog.isVisible());

    h.dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &h.dialog);
    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 1);
}

TEST (QorDialogWindow, HidingAHiddenDialogDoesNothing)
{
    DialogHost h;
    int calls = 0;
    h.dialog.onResult = [&] (bool) { ++calls; };
    h.dialog.hideDialog();
    EXPECT_FALSE (h.dialog.isVisible());
    EXPECT_EQ (calls, 0);
}

TEST (QorDialogWindow, LongTitleEndsInAnEllipsisAndLongMessageWrapsInside)
{
    DialogHost h;
    h.dialog.showDialog (QorDialogWindow::info, juce::String::repeatedString ("WIDE TITLE ", 10),
                         juce::String::repeatedString ("a long message that wraps ", 40), nullptr);
    const auto image = snapshot (h.dialog);
    writePng (image, "dialog-long-texts");

    // Nothing of the title is drawn past w - 6, nothing of the message past w - 10.
    for (int y = 8; y < 27; ++y)
        for (int x = 395; x < 397; ++x)
            EXPECT_TRUE (pixelIs (image, x, y, blend (kOwnBody, kTitleBar), 3));

    // ASSERT stops at the first stray pixel instead of failing once for each of the hundreds of
    // checked points.
    for (int y = 40; y < 150; ++y)
        for (int x = 391; x < 398; ++x)
            ASSERT_TRUE (pixelIs (image, x, y, kOwnBody, 3));
}

// A second show while shown keeps a single modal entry instead of stacking another one.
TEST (QorDialogWindowOnScreen, HoldsExactlyOneModalStateWhileShown)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    DialogHost h;
    h.host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    h.host.setVisible (true);
    EXPECT_TRUE (deliverPostedMessages());

    auto& modal = *juce::ModalComponentManager::getInstance();
    h.dialog.showDialog (QorDialogWindow::okCancel, "ONE", "first", nullptr);
    // True here means the dialog is the top-most modal component.
    EXPECT_TRUE (h.dialog.isCurrentlyModal (true));
    EXPECT_EQ (modal.getNumModalComponents(), 1);

    h.dialog.showDialog (QorDialogWindow::info, "TWO", "second", nullptr);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (h.dialog.isCurrentlyModal (true));
    EXPECT_EQ (modal.getNumModalComponents(), 1);
    // Focus is only checked when the window really holds it, because other processes may take the
    // display's focus.
    if (h.host.getPeer()->isFocused())
    {
        EXPECT_TRUE (h.dialog.hasKeyboardFocus (true));
    }

    // The fade-in brings it to full opacity.
    EXPECT_TRUE (waitFor ([&h] { return h.dialog.getAlpha() == 1.0f; }));

    h.dialog.hideDialog();
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_FALSE (h.dialog.isVisible());
    EXPECT_FALSE (h.dialog.isCurrentlyModal (false));
    EXPECT_EQ (modal.getNumModalComponents(), 0);
}

TEST (QorDialogWindowOnScreen, AutoCloseDialogHidesItselfAfterTwoHundredTicks)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    DialogHost h;
    h.host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    h.host.setVisible (true);

    int answers = 0;
    h.dialog.showDialog (QorDialogWindow::autoClose, "Saved", "The program was stored.", [&] (bool) { ++answers; });

    // Half of the 200 ticks (2 pixels each) of about 6.6 s: still shown.
    EXPECT_TRUE (waitFor ([&h] { return h.dialog.getProgress() >= 200.0f; }, 3 * generousDeadlineMs));
    EXPECT_TRUE (h.dialog.isVisible());
    EXPECT_TRUE (h.dialog.isCurrentlyModal (true));

    EXPECT_TRUE (waitFor ([&h] { return ! h.dialog.isVisible(); }, 3 * generousDeadlineMs));
    EXPECT_FALSE (h.dialog.isVisible());
    EXPECT_FALSE (h.dialog.isCurrentlyModal (false));
    // 200 ticks at 2 pixels each give a progress of at least 400.
    EXPECT_GE (h.dialog.getProgress(), 400.0f);
    EXPECT_EQ (answers, 0);
}

TEST (QorDialogWindow, ShowAndHideMayBeCalledFromAnotherThread)
{
    DialogHost h;
    std::atomic<int> step { 0 };
    juce::WaitableEvent mayHide;

    // The thread calls showDialog, waits on mayHide until the test has checked the shown state,
    // then calls hideDialog; step reports each stage, 1 after showing and 3 after hiding.
    juce::Thread::launch ([&] {
        h.dialog.showDialog (QorDialogWindow::busy, "Please wait", "Loading...", nullptr);
        step = 1;
        mayHide.wait();
        h.dialog.hideDialog();
        step = 3;
    });

    EXPECT_TRUE (waitFor ([&step] { return step.load() == 1; }));
    ASSERT_EQ (step.load(), 1);
    EXPECT_TRUE (h.dialog.isVisible());
    EXPECT_EQ (h.dialog.getTitle(), "Please wait");
    // The pendulum's timer runs on the message thread; on a loaded machine its
    // first tick may take a while.
    EXPECT_TRUE (waitFor ([&h] { return h.dialog.getProgress() > 0.0f; }));

    // Lets the worker hide the dialog only after the first pendulum tick has been seen.
    mayHide.signal();
    EXPECT_TRUE (waitFor ([&step] { return step.load() == 3; }));
    ASSERT_EQ (step.load(), 3);
    EXPECT_FALSE (h.dialog.isVisible());
}
