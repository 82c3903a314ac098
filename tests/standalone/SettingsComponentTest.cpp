/*
 * Builds a StandalonePluginHolder on the JACK setup and checks the audio/MIDI settings panel it
 * creates. The panel has its own look-and-feel: a few colours are replaced and the rest stay
 * stock. It offers stereo outputs, rate, block size and MIDI inputs, but no inputs, MIDI output or
 * feedback toggle. It shows a note while no device is open and drops it once one is. A processor
 * with inputs adds a "Mute audio input" toggle that writes to the holder's muteInput. The holder's
 * dialog wraps a new panel and closes on Escape. visibleTexts collects what a user would read, and
 * the tests match against it.
 */
#include <gtest/gtest.h>

#include "StandaloneTestSupport.h"
#include "standalone/SettingsComponent.h"

using QorStandalone::StandalonePluginHolder;
using namespace kestrum::test;

namespace
{
/** Texts of the visible labels and buttons anywhere below a component. */
juce::StringArray visibleTexts (juce::Component& parent)
{
    juce::StringArray texts;

    for (auto* child : parent.getChildren())
    {
        // Skipping a hidden child also skips everything below it, so texts inside a hidden part of
        // the panel are not collected.
        if (! child->isVisible())
            continue;

        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());
        else if (auto* button = dynamic_cast<juce::Button*> (child))
            texts.add (button->getButtonText());

        texts.addArray (visibleTexts (*child));
    }

    return texts;
}

class SettingsComponentTest : public JackServerTest
{
protected:
    void SetUp() override
    {
        JackServerTest::SetUp();
        if (setUpStopped())
            return;

        settings.properties->setValue ("audioSetup", juce::String (jackSystemSetup));
        // Made after audioSetup is stored, so the holder opens the JACK setup with the processor's
        // stereo-out-only layout.
        holder = std::make_unique<StandalonePluginHolder> (settings.properties.get(), juce::String(), stereoOutOnly());
    }

    StandaloneSettings settings;
    std::unique_ptr<StandalonePluginHolder> holder;
};

TEST_F (SettingsComponentTest, HasItsOwnLookAndFeelWithBlackBackgroundsAndAGreyThumb)
{
    auto panel = holder->createSettingsComponent();
    auto& lookAndFeel = panel->getLookAndFeel();
    // The panel has a look-and-feel of its own, so recolouring it leaves the rest of the program
    // untouched.
    EXPECT_NE (&lookAndFeel, &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_TRUE (panel->isOpaque());

    const struct
    {
        const char* name;
        int colourId;
        juce::uint32 argb;
    } colours[] = {
        { "window background", juce::ResizableWindow::backgroundColourId, 0xff000000 },
        { "combo box", juce::ComboBox::backgroundColourId, 0xff000000 },
        { "popup menu", juce::PopupMenu::backgroundColourId, 0xff000000 },
        { "list box", juce::ListBox::backgroundColourId, 0xff000000 },
        { "text button", juce::TextButton::buttonColourId, 0xff000000 },
        { "scroll bar thumb", juce::ScrollBar::thumbColourId, 0xff808080 },
    };

    for (const auto& c : colours)
        EXPECT_EQ (lookAndFeel.findColour (c.colourId), juce::Colour (c.argb)) << c.name;

    // Every other colour is the stock one.
    juce::LookAndFeel_V4 stock;
    // One stock colour is compared as a sample of the colours left unchanged.
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), stock.findColour (juce::Label::textColourId));

    // The page recolours the panel's own look-and-feel, and the panel paints with it.
    panel->setSize (300, 200);
    // The colour is changed after the panel is made, so the paint shows whether the panel reads
    // its look-and-feel when it draws.
    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff102030));
    juce::Image picture (juce::Image::ARGB, 300, 200, true);
    {
        // The Graphics is scoped so it is released before the image is read.
        juce::Graphics g (picture);
        panel->paint (g);
    }
    // (150, 199) is in the bottom row, so the background fills the whole height and not just the
    // selector's rows.
    EXPECT_EQ (picture.getPixelAt (150, 199), juce::Colour (0xff102030));
}

TEST_F (SettingsComponentTest, OffersStereoOutputsRateBlockSizeAndMidiInputsButNoInputsMidiOutputOrFeedbackToggle)
{
    auto panel = holder->createSettingsComponent();
    panel->setSize (1004, 690);
    int visibleChildren = 0;
    for (auto* child : panel->getChildren())
        visibleChildren += child->isVisible() ? 1 : 0;
    // With a device open, the only visible child is the device selector; the no-device note is
    // hidden.
    EXPECT_EQ (visibleChildren, 1);
    EXPECT_FALSE (panel->isNoDeviceNoteShown());
    // The selector fills the panel from the top; it sets its own height to what its rows need.
    EXPECT_EQ (panel->getDeviceSelector().getPosition(), juce::Point<int>());
    EXPECT_EQ (panel->getDeviceSelector().getWidth(), panel->getWidth());

    const auto texts = visibleTexts (*panel);
    for (const auto* shown : { "Audio device type:", "Output:", "Active output channels:", "Sample rate:",
                               "Audio buffer size:", "Active MIDI inputs:" })
        EXPECT_TRUE (texts.contains (shown)) << shown << " in " << texts.joinIntoString (" | ");

    for (const auto* hidden : { "Input:", "Active input channels:", "MIDI Output:", "Show advanced settings...",
                                "Feedback Loop:", "Mute audio input" })
        EXPECT_FALSE (texts.contains (hidden)) << hidden;

    // Two outputs shown as one stereo pair.
    auto* outputs = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (outputs, nullptr);
    // The connections are waited for before the active channel bits are counted.
    EXPECT_TRUE (waitForTwoConnectedOutputs (holder->deviceManager));
    EXPECT_EQ (outputs->getActiveOutputChannels().countNumberOfSetBits(), 2);
}

TEST_F (SettingsComponentTest, SaysSoWhileNoAudioDeviceIsOpen)
{
    holder->deviceManager.closeAudioDevice();
    auto panel = holder->createSettingsComponent();
    panel->setSize (1004, 690);

    EXPECT_TRUE (panel->isNoDeviceNoteShown());
    EXPECT_TRUE (visibleTexts (*panel).contains (StandalonePluginHolder::SettingsComponent::noDeviceText));
    const auto itemHeight = panel->getDeviceSelector().getItemHeight();
    // The note takes one item height plus half of one above the selector. For example, with an
    // item height of 24 the selector starts at y = 36.
    EXPECT_EQ (panel->getDeviceSelector().getY(), itemHeight + itemHeight / 2);

    holder->deviceManager.restartLastAudioDevice();
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (waitFor ([&] { return ! panel->isNoDeviceNoteShown(); })); // the panel looks twice a second
    EXPECT_FALSE (panel->isNoDeviceNoteShown());
    // Once a device opens, the selector moves back to the top of the panel.
    EXPECT_EQ (panel->getDeviceSelector().getY(), 0);
}

TEST_F (SettingsComponentTest, AProcessorWithInputsGetsTheFeedbackToggleBoundToTheHoldersMuting)
{
    // The stereo-out holder is destroyed before another holder is made on the same settings.
    holder.reset();
    settings.properties->setValue ("audioSetup", juce::String (jackStereoInAndOutSetup));
    StandalonePluginHolder feedbackHolder (settings.properties.get(), {}, stereoInAndOut());
    auto panel = feedbackHolder.createSettingsComponent();
    panel->setSize (500, 550);

    const auto texts = visibleTexts (*panel);
    EXPECT_TRUE (texts.contains ("Feedback Loop:"));
    EXPECT_TRUE (texts.contains ("Mute audio input"));

    juce::ToggleButton* toggle = nullptr;
    for (auto* child : panel->getChildren())
        if (auto* t = dynamic_cast<juce::ToggleButton*> (child))
            toggle = t;
    ASSERT_NE (toggle, nullptr);

    const auto itemHeight = panel->getDeviceSelector().getItemHeight();
    // For example, with an item height of 24 the toggle spans y 12 to 36, and the selector starts
    // at 36, just below it.
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (175, itemHeight / 2, 300, itemHeight));
    EXPECT_EQ (panel->getDeviceSelector().getY(), itemHeight + itemHeight / 2);

    // The toggle starts on, showing that input muting is on. The click must clear the holder's
    // atomic muteInput flag.
    EXPECT_TRUE (toggle->getToggleState());
    toggle->triggerClick();
    EXPECT_TRUE (waitFor ([&] { return ! feedbackHolder.muteInput.load(); }));
}

TEST_F (SettingsComponentTest, TheDialogOpensAroundANewPanelAndClosesWithEscape)
{
    // The dialog is a real window, so it needs a display.
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    holder->showAudioSettingsDialog();
    // The dialog may become modal after the call returns, so this waits for it.
    EXPECT_TRUE (waitFor ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));

    auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Audio/MIDI Settings");
    EXPECT_NE (dynamic_cast<StandalonePluginHolder::SettingsComponent*> (dialog->getContentComponent()), nullptr);
    EXPECT_FALSE (dialog->isResizable());

    // Called through a Component pointer because DialogWindow declares keyPressed as protected.
    // Escape must be handled and must end the modal state.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (waitFor ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
} // namespace
