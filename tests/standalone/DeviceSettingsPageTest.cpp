/*
 * Runs the standalone program's window on the JACK dummy device and checks the editor inside it:
 * the window's size and resizability, the DEVICE SETTINGS tab holding the audio/MIDI panel in a
 * viewport, the panel's own colours, and the buttons that move between SETTINGS, DEVICE SETTINGS
 * and MAIN. Each test gets a fresh window from SetUp, which also finds the editor and its
 * PluginUI. TearDown destroys the window, which destroys the editor with it. Two small recursive
 * searches find components by label text or by component ID. One test draws the page with no audio
 * device open and checks, at several editor sizes, that the no-device line stays clear of the
 * close button.
 */
#include <gtest/gtest.h>

#include "StandaloneTestSupport.h"
#include "editor/PluginProjectAudioProcessorEditor.h"
#include "editor/PluginUI.h"
#include "standalone/SettingsComponent.h"
#include "standalone/StandaloneFilterWindow.h"

using QorStandalone::StandaloneFilterWindow;
using QorStandalone::StandalonePluginHolder;
using namespace kestrum::test;

namespace
{
/** The visible label below parent that shows text, or nullptr. */
juce::Label* findLabelShowing (juce::Component& parent, const juce::String& text)
{
    // Depth first, in child order, returning the first match. A hidden label is skipped, but the
    // search still goes on into its children.
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible() && label->getText() == text)
            return label;

        if (auto* found = findLabelShowing (*child, text))
            return found;
    }

    return nullptr;
}

// Depth first, in child order, returning the first match; hidden components are found too.
juce::Component* findById (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            return child;

        if (auto* found = findById (*child, id))
            return found;
    }

    return nullptr;
}

/** The editor in the standalone program's window, on the JACK dummy device. */
class DeviceSettingsPageTest : public JackServerTest
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";
        JackServerTest::SetUp();
        // Nothing is built when the base set-up has stopped, and the test body is then not run.
        if (setUpStopped())
            return;

        // Set before the window is built, since a JUCE processor reads this static when it is made
        // and keeps it as its wrapper type.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        // Points the holder at the JACK setup, so the window opens on the dummy device and not a
        // sound card.
        settings.properties->setValue ("audioSetup", juce::String (jackSystemSetup));
        window = std::make_unique<StandaloneFilterWindow> ("Kestrum", juce::Colours::grey, settings.properties.get(), "",
                                                           stereoOutOnly());
        window->setVisible (true);

        // These are ASSERTs in SetUp: a failure here ends the test before its body can use a null
        // editor or UI.
        auto* content = dynamic_cast<StandaloneFilterWindow::MainContentComponent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        editor = dynamic_cast<PluginProjectAudioProcessorEditor*> (content->getEditor());
        ASSERT_NE (editor, nullptr);
        ui = editor->getPluginUI();
        ASSERT_NE (ui, nullptr);
    }

    void TearDown() override
    {
        window.reset();
    }

    StandaloneSettings settings;
    std::unique_ptr<StandaloneFilterWindow> window;
    PluginProjectAudioProcessorEditor* editor = nullptr;
    PluginUI* ui = nullptr;
};

TEST_F (DeviceSettingsPageTest, TheWindowShowsTheWholeEditorAndCannotBeResized)
{
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 512);
    // The content matches the editor exactly, so the window neither crops it nor adds room around
    // it.
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 1024);
    EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 512);
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getAudioProcessor()->getActiveEditor(), editor);

    // Clearing the content deletes the editor, and the processor must then report no active
    // editor.
    window->clearContentComponent();
    EXPECT_EQ (window->getAudioProcessor()->getActiveEditor(), nullptr);
}

TEST_F (DeviceSettingsPageTest, TheDevicePageHoldsThePanelInAViewportAndItsCloseButtonLeadsBackToMain)
{
    juce::StringArray tabNames = ui->tabs->getTabNames();
    EXPECT_EQ (tabNames.joinIntoString (","), "MAIN,SETTINGS,HELP,DEVICE SETTINGS");

    auto* panel = dynamic_cast<StandalonePluginHolder::SettingsComponent*> (ui->audioMidiSettings.get());
    ASSERT_NE (panel, nullptr);
    // The panel is 690 tall but its viewport shows 492, so the lower part scrolls. The viewport's
    // 10 px inset leaves 10 px at the right (10 + 1004 = 1014 of 1024) and at the bottom (10 + 492
    // = 502 of 512).
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1004, 690));
    EXPECT_EQ (ui->audioMidiSettingsViewport.getBounds(), juce::Rectangle<int> (10, 10, 1004, 492));
    EXPECT_EQ (ui->audioMidiSettingsViewport.getViewedComponent(), panel);

    const struct
    {
        const char* name;
        int colourId;
        juce::uint32 argb;
    } colours[] = {
        { "window background (the page colour)", juce::ResizableWindow::backgroundColourId, 0xff000000 },
        { "combo box (the content colour)", juce::ComboBox::backgroundColourId, 0xff323230 },
        { "list box", juce::ListBox::backgroundColourId, 0xff323230 },
        { "popup menu", juce::PopupMenu::backgroundColourId, 0xff323230 },
        { "text button", juce::TextButton::buttonColourId, 0xff323230 },
        { "scroll bar thumb", juce::ScrollBar::thumbColourId, 0xff808080 },
    };

    for (const auto& c : colours)
        EXPECT_EQ (panel->getLookAndFeel().findColour (c.colourId), juce::Colour (c.argb)) << c.name;

    // Only the panel is recoloured, not the rest of the program.
    EXPECT_NE (editor->getLookAndFeel().findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff323230));

    // SETTINGS' "Device Settings" button opens the page.
    ui->tabs->setCurrentTabIndex (1);
    auto* open = dynamic_cast<juce::Button*> (findById (*ui, "btn_OpenDeviceSettings"));
    ASSERT_NE (open, nullptr);
    open->triggerClick();
    // The tab may change after the click returns, so this waits for it. The EXPECT_EQ that follows
    // reports the actual tab name if the wait times out.
    EXPECT_TRUE (waitFor ([&] { return ui->tabs->getCurrentTabName() == "DEVICE SETTINGS"; }));
    EXPECT_EQ (ui->tabs->getCurrentTabName(), "DEVICE SETTINGS");
    EXPECT_TRUE (panel->isShowing());

    const auto picture = window->getContentComponent()->createComponentSnapshot (window->getContentComponent()->getLocalBounds());
    // Point (1015, 505) lies right of the viewport (x ends at 1014) and below it (y ends at 502),
    // so it shows the page background and not the panel.
    EXPECT_EQ (picture.getPixelAt (1015, 505), juce::Colour (0xff000000));

    auto* close = dynamic_cast<juce::Button*> (findById (*ui, "btn_CloseAudioMidiSettingsPanel"));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "CLOSE");
    // The close button sits at the viewport's own top-left corner, over the panel's area. This is
    // why the no-device line is checked against it below.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (10, 10, 80, 30));
    close->triggerClick();
    EXPECT_TRUE (waitFor ([&] { return ui->tabs->getCurrentTabName() == "MAIN"; }));
    EXPECT_EQ (ui->tabs->getCurrentTabName(), "MAIN");
}

TEST_F (DeviceSettingsPageTest, WithNoDeviceOpenItsLineStandsClearOfTheCloseButtonAtEverySize)
{
    auto* panel = dynamic_cast<StandalonePluginHolder::SettingsComponent*> (ui->audioMidiSettings.get());
    ASSERT_NE (panel, nullptr);

    // No sound card, no JACK server: no device is open, and the page says so.
    window->getPluginHolder()->deviceManager.closeAudioDevice();
    // The panel notices the closed device only on its next check, so the test waits for the note
    // before showing the page.
    ASSERT_TRUE (waitFor ([&] { return panel->isNoDeviceNoteShown(); }));
    ui->showPanel ("DEVICE SETTINGS");
    // Pending messages are handled here so the page switch and its layout are done before any
    // position is read.
    EXPECT_TRUE (deliverPostedMessages());

    auto* line = findLabelShowing (*panel, StandalonePluginHolder::SettingsComponent::noDeviceText);
    ASSERT_NE (line, nullptr);
    auto* close = findById (*ui, "btn_CloseAudioMidiSettingsPanel");
    ASSERT_NE (close, nullptr);

    // The editor scales its pages with its size; the line keeps clear of the button and
    // within the part of the panel on show, and its text fits, at every size.
    const struct
    {
        int width, height;
    } sizes[] = { { 1024, 512 }, { 640, 320 }, { 1536, 768 }, { 1024, 700 }, { 700, 512 } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (testing::Message() << size.width << " x " << size.height);
        editor->setSize (size.width, size.height);

        // Each area is mapped into editor coordinates as floats, so the comparison holds even when
        // the editor scales its pages with a transform.
        const auto lineArea = editor->getLocalArea (line, line->getLocalBounds().toFloat());
        const auto closeArea = editor->getLocalArea (close, close->getLocalBounds().toFloat());
        const auto shownArea = editor->getLocalArea (&ui->audioMidiSettingsViewport,
                                                     ui->audioMidiSettingsViewport.getLocalBounds().toFloat());
        EXPECT_FALSE (lineArea.intersects (closeArea));
        EXPECT_TRUE (shownArea.contains (lineArea));
    }

    // Measured after the loop, so this checks the line at the last size, 700 x 512.
    const auto textWidth = line->getFont().getStringWidthFloat (line->getText());
    EXPECT_LE (textWidth, (float) (line->getWidth() - line->getBorderSize().getLeftAndRight()));

    // As drawn: the line's colour shows in its own place, and the button's area has none of it.
    editor->setSize (1024, 512);
    auto* content = window->getContentComponent();
    const auto picture = content->createComponentSnapshot (content->getLocalBounds());
    // Counts pixels with strong red and little blue in an area of the snapshot. More than 100
    // inside the line's bounds means the line was drawn there; zero inside the button means it
    // never overlaps it.
    const auto countLinePixels = [&] (juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += picture.getPixelAt (x, y).getRed() > 200 && picture.getPixelAt (x, y).getBlue() < 120 ? 1 : 0;

        return count;
    };
    EXPECT_GT (countLinePixels (content->getLocalArea (line, line->getLocalBounds())), 100);
    EXPECT_EQ (countLinePixels (content->getLocalArea (close, close->getLocalBounds())), 0);

    // A screenshot is written only when the variable is set. The old file is deleted first because
    // a JUCE FileOutputStream appends to an existing file.
    if (const char* folder = std::getenv ("KESTRUM_SCREENSHOT_DIR"))
    {
        const auto file = juce::File (folder).getChildFile ("device-settings.png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (picture, stream);
    }
}
} // namespace
