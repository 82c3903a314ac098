/*
 * Drives the standalone window and the whole application on a real display, and every test skips
 * when hasDisplay() reports none. StandaloneFilterWindowTest builds a StandaloneFilterWindow over
 * a new StandaloneSettings store and checks several things: window placement, sizing to the
 * editor, the muted-input strip, holder lookup and the order of saves on close.
 * StandaloneFilterAppTest runs a StandaloneFilterApp under a ScopedTemporaryHome from construction
 * through initialise to shutdown, then reads back the settings file it wrote. Window keys are
 * seeded through settings.properties before a window is built and read back only after it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "StandaloneTestSupport.h"
#include "core/ParameterSpec.h"
#include "standalone/StandaloneFilterApp.h"
#include "standalone/StandaloneFilterWindow.h"

using QorStandalone::StandaloneFilterApp;
using QorStandalone::StandaloneFilterWindow;
using QorStandalone::StandalonePluginHolder;
using namespace kestrum::test;

namespace
{
using Content = StandaloneFilterWindow::MainContentComponent;

class StandaloneFilterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp marks the test skipped and its body is not run.
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";

        // StandalonePluginHolder::getInstance finds the holder only under the Standalone wrapper
        // type, so it is set before any window exists.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    }

    // Defaults to stereo output only; the warning-strip test passes stereoInAndOut so the
    // processor has inputs.
    std::unique_ptr<StandaloneFilterWindow> makeWindow (juce::Array<StandalonePluginHolder::PluginInOuts> channels = stereoOutOnly())
    {
        return std::make_unique<StandaloneFilterWindow> ("Kestrum", juce::Colours::grey, settings.properties.get(), "", channels);
    }

    static Content& contentOf (StandaloneFilterWindow& window)
    {
        // Precondition: the content is a MainContentComponent, since the cast result is
        // dereferenced without a null check.
        return *dynamic_cast<Content*> (window.getContentComponent());
    }

    StandaloneSettings settings;
};

// Negative stored coordinates count as unknown and centre the window. Otherwise the window is kept
// inside the primary display's user area. After each case the window is moved by (7, 5), and its
// destruction must store that moved place.
TEST_F (StandaloneFilterWindowTest, OpensCentredOrAtTheStoredPlaceKeptOnScreenAndStoresWhereItWas)
{
    // Only the primary display is consulted, so the expectations assume the window opens there.
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    const struct
    {
        const char* name;
        // A void value means the key is not written at all, as on a first start.
        juce::var x, y;
        bool centred;
    } cases[] = {
        { "first start", {}, {}, true },
        { "x unknown", -100, 300, true },
        { "y unknown", 300, -100, true },
        { "stored place", 120, 80, false },
        { "place of a screen that is gone", 5000, 4000, false },
        { "left of the screen", -3000, 50, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both keys are cleared first because the previous case's window wrote them when it was
        // destroyed.
        settings.properties->removeValue ("windowX");
        settings.properties->removeValue ("windowY");
        if (! c.x.isVoid())
            settings.properties->setValue ("windowX", c.x);
        if (! c.y.isVoid())
            settings.properties->setValue ("windowY", c.y);

        auto window = makeWindow();
        const auto bounds = window->getBounds();

        if (c.centred)
        {
            EXPECT_NEAR (bounds.getCentreX(), userArea.getCentreX(), 1);
            EXPECT_NEAR (bounds.getCentreY(), userArea.getCentreY(), 1);
        }
        else
        {
            EXPECT_TRUE (userArea.contains (bounds)) << bounds.toString();
            // The exact position is only required when a window of this size fits at the stored
            // point. For example, (120, 80) normally fits, while (5000, 4000) or (-3000, 50) is
            // pulled inside and only the containment check applies.
            if (userArea.contains (juce::Rectangle<int> ((int) c.x, (int) c.y, bounds.getWidth(), bounds.getHeight())))
            {
                EXPECT_EQ (bounds.getPosition(), juce::Point<int> ((int) c.x, (int) c.y));
            }
        }

        // The offset makes the stored values differ from the opening position, so a save of the
        // original place would fail the checks.
        window->setTopLeftPosition (bounds.getX() + 7, bounds.getY() + 5);
        // The position keys are written when the window is destroyed, so they are read only after
        // reset.
        window.reset();
        EXPECT_EQ (settings.properties->getIntValue ("windowX"), bounds.getX() + 7);
        EXPECT_EQ (settings.properties->getIntValue ("windowY"), bounds.getY() + 5);
    }
}

// The window uses a JUCE-drawn title bar with close and minimise buttons but no maximise button,
// and the content is exactly the editor with no strip.
TEST_F (StandaloneFilterWindowTest, ShowsTheProcessorsEditorAtItsOwnSizeWithMinimiseAndCloseButtonsOnly)
{
    auto window = makeWindow();
    auto& content = contentOf (*window);
    auto* editor = content.getEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (window->getName(), "Kestrum");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);

    EXPECT_EQ (content.getLocalBounds(), editor->getBounds());
    EXPECT_FALSE (content.isNotificationShown());
    // These checks run only when the processor reports an editor; the content's editor is required
    // either way by the ASSERT above.
    if (window->getAudioProcessor()->hasEditor())
    {
        EXPECT_EQ (window->getAudioProcessor()->getActiveEditor(), editor);
        EXPECT_EQ (window->isResizable(), editor->isResizable());
    }

    // The window follows an editor that changes its own size.
    editor->setSize (editor->getWidth() + 40, editor->getHeight() + 20);
    // The window height is the content border's top plus bottom plus the editor height, so the
    // window grows by the same 20 pixels.
    EXPECT_EQ (content.getLocalBounds().getWidth(), editor->getWidth());
    EXPECT_EQ (content.getLocalBounds().getHeight(), editor->getHeight());
    EXPECT_EQ (window->getHeight(), window->getContentComponentBorder().getTopAndBottom() + editor->getHeight());

    // The processor hears that its editor goes with the content.
    window->clearContentComponent();
    EXPECT_EQ (window->getAudioProcessor()->getActiveEditor(), nullptr);
}

// The stored JACK setup has stereo input and output, and no shouldMuteInput key is set, so input
// starts muted and a 30-pixel strip sits above the editor.
TEST_F (StandaloneFilterWindowTest, AMutedInputOfAProcessorWithInputsShowsTheWarningStripAboveTheEditor)
{
    settings.properties->setValue ("audioSetup", juce::String (jackStereoInAndOutSetup));
    auto window = makeWindow (stereoInAndOut());
    auto& content = contentOf (*window);
    auto* editor = content.getEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_TRUE (content.isNotificationShown());
    EXPECT_EQ (content.getHeight(), editor->getHeight() + 30);
    EXPECT_EQ (editor->getY(), 30);

    auto* strip = dynamic_cast<Content::NotificationArea*> (content.getChildComponent (1));
    ASSERT_NE (strip, nullptr);
    EXPECT_TRUE (strip->isVisible());
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 0, content.getWidth(), 30));
    EXPECT_EQ (strip->notificationLabel.getText(), "Audio input is muted to avoid feedback loop");
    EXPECT_EQ (strip->notificationLabel.getName(), "notification");
    EXPECT_EQ (strip->notificationLabel.findColour (juce::Label::textColourId), juce::Colour (0xff000000));
    EXPECT_EQ (strip->settingsButton.getButtonText(), "Settings...");
    // The strip has a 5-pixel margin and a 70 x 20 button at the right. For content width W the
    // button starts at x = W - 75, and the label runs from x = 5 with width W - 80, so it ends
    // where the button begins.
    EXPECT_EQ (strip->settingsButton.getBounds(), juce::Rectangle<int> (content.getWidth() - 5 - 70, 5, 70, 20));
    EXPECT_EQ (strip->notificationLabel.getBounds(), juce::Rectangle<int> (5, 5, content.getWidth() - 10 - 70, 20));

    // Renders the strip and samples one pixel on its bottom row (y = 29) and one inside near the
    // top-left; each is compared with its own fixed colour.
    const auto picture = strip->createComponentSnapshot (strip->getLocalBounds());
    EXPECT_EQ (picture.getPixelAt (1, 29), juce::Colour (0xffb8860b));
    EXPECT_EQ (picture.getPixelAt (1, 1), juce::Colour (0xfffafad2));

    // Value listeners are notified asynchronously, so waitFor pumps messages until the strip is
    // hidden. After that the editor returns to y = 0 and the content shrinks by 30.
    window->getPluginHolder()->getMuteInputValue() = false;
    EXPECT_TRUE (waitFor ([&] { return ! content.isNotificationShown(); }));
    EXPECT_FALSE (strip->isVisible());
    EXPECT_EQ (content.getHeight(), editor->getHeight());
    EXPECT_EQ (editor->getY(), 0);
}

// The lookup goes through the desktop, so it follows the window's lifetime and the current wrapper
// type.
TEST_F (StandaloneFilterWindowTest, TheHolderIsFoundThroughTheDesktopOnlyInTheStandaloneWrapper)
{
    EXPECT_EQ (StandalonePluginHolder::getInstance(), nullptr);

    auto window = makeWindow();
    EXPECT_EQ (StandalonePluginHolder::getInstance(), window->getPluginHolder());

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    EXPECT_EQ (StandalonePluginHolder::getInstance(), nullptr);
    // Restored before reset so the rest of the test runs under the Standalone wrapper again.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    window.reset();
    EXPECT_EQ (StandalonePluginHolder::getInstance(), nullptr);
}

// closeButtonPressed writes filterState at once, but the position keys appear only when the window
// is destroyed.
TEST_F (StandaloneFilterWindowTest, TheCloseButtonSavesTheStateBeforeTheWindowStoresItsPlace)
{
    auto window = makeWindow();
    window->getAudioProcessor()->getParameters()[findParameterIndex ("sld_Volume")]->setValueNotifyingHost (0.125f);

    window->closeButtonPressed();
    EXPECT_TRUE (settings.properties->containsKey ("filterState"));
    EXPECT_FALSE (settings.properties->containsKey ("windowX"));

    window.reset();
    EXPECT_TRUE (settings.properties->containsKey ("windowX"));
    EXPECT_TRUE (settings.properties->containsKey ("windowY"));
}

//==============================================================================
class StandaloneFilterAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";
    }

    // Expected path: <application data folder>/Kestrum/Kestrum.settings under the temporary home,
    // compared with the app's own getSettingsFile.
    juce::File settingsFile() const
    {
        return home.getApplicationDataFolder().getChildFile ("Kestrum").getChildFile ("Kestrum.settings");
    }

    ScopedTemporaryHome home;
};

// The screen saver is off from construction until shutdown. Nothing is written before shutdown,
// and afterwards the file holds exactly these five VALUE names.
TEST_F (StandaloneFilterAppTest, AFirstRunWritesAllFiveKeysToKestrumSettingsAtShutdown)
{
    auto app = std::make_unique<StandaloneFilterApp>();
    EXPECT_EQ (app->getApplicationName(), "Kestrum");
    EXPECT_EQ (app->getApplicationVersion(), "1.0.0");
    EXPECT_TRUE (app->moreThanOneInstanceAllowed());
    EXPECT_EQ (juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (juce::Desktop::isScreenSaverEnabled());

    EXPECT_EQ (StandaloneFilterApp::getSettingsFile(), settingsFile());
    EXPECT_EQ (StandaloneFilterApp::millisecondsBeforeSaving, 3000);

    app->initialise ({});
    auto* window = app->getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Kestrum");
    EXPECT_EQ (StandalonePluginHolder::getInstance(), window->getPluginHolder());
    EXPECT_FALSE (settingsFile().existsAsFile());

    app->systemRequestedQuit();
    app->shutdown();
    EXPECT_TRUE (juce::Desktop::isScreenSaverEnabled());

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::StringArray keys;
    // Collects the name attribute of each VALUE child and sorts the names case-sensitively, so the
    // comparison does not depend on the order they were written in.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        keys.add (value->getStringAttribute ("name"));
    keys.sort (false);
    EXPECT_EQ (keys.joinIntoString (","), "audioSetup,filterState,shouldMuteInput,windowX,windowY");
}

// With a modal component open, systemRequestedQuit dismisses it and saves filterState at once. A
// retry follows and saves again, so a change made after the quit request appears in a second save.
TEST_F (StandaloneFilterAppTest, ASystemQuitWithAModalDialogOpenClosesItSavesTheStateAndAsksAgain)
{
    auto app = std::make_unique<StandaloneFilterApp>();
    app->initialise ({});
    auto* holder = app->getMainWindow()->getPluginHolder();
    auto& volume = *holder->processor->getParameters()[findParameterIndex ("sld_Volume")];

    juce::Component dialog;
    dialog.setSize (100, 100);
    dialog.addToDesktop (0);
    dialog.enterModalState (false);
    ASSERT_TRUE (dialog.isCurrentlyModal());

    volume.setValueNotifyingHost (0.25f);
    app->systemRequestedQuit();
    EXPECT_FALSE (dialog.isCurrentlyModal());
    const auto firstSave = holder->settings->getValue ("filterState");
    EXPECT_TRUE (firstSave.isNotEmpty());

    // The retry 100 ms later saves again, with what changed meanwhile.
    volume.setValueNotifyingHost (0.5f);
    EXPECT_TRUE (waitFor ([&] { return holder->settings->getValue ("filterState") != firstSave; }));

    app->shutdown();
}
} // namespace
