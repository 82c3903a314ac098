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
        if (setUpStopped())
            return;

        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        settings.properties->setValue ("audioSetup", juce::String (jackSystemSetup));
        window = std::make_unique<StandaloneFilterWindow> ("Kestrum", juce::Colours::grey, settings.properties.get(), "",
                                                           stereoOutOnly());
        window->setVisible (true);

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
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 1024);
    EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 512);
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getAudioProcessor()->getActiveEditor(), editor);

    window->clearContentComponent();
    EXPECT_EQ (window->getAudioProcessor()->getActiveEditor(), nullptr);
}

TEST_F (DeviceSettingsPageTest, TheDevicePageHoldsThePanelInAViewportAndItsCloseButtonLeadsBackToMain)
{
    juce::StringArray tabNames = ui->tabs->getTabNames();
    EXPECT_EQ (tabNames.joinIntoString (","), "MAIN,SETTINGS,HELP,DEVICE SETTINGS");

    auto* panel = dynamic_cast<StandalonePluginHolder::SettingsComponent*> (ui->audioMidiSettings.get());
    ASSERT_NE (panel, nullptr);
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
    EXPECT_TRUE (waitFor ([&] { return ui->tabs->getCurrentTabName() == "DEVICE SETTINGS"; }));
    EXPECT_EQ (ui->tabs->getCurrentTabName(), "DEVICE SETTINGS");
    EXPECT_TRUE (panel->isShowing());

    const auto picture = window->getContentComponent()->createComponentSnapshot (window->getContentComponent()->getLocalBounds());
    EXPECT_EQ (picture.getPixelAt (1015, 505), juce::Colour (0xff000000));

    if (const char* folder = std::getenv ("KESTRUM_SCREENSHOT_DIR"))
    {
        const auto file = juce::File (folder).getChildFile ("device-settings.png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (picture, stream);
    }

    auto* close = dynamic_cast<juce::Button*> (findById (*ui, "btn_CloseAudioMidiSettingsPanel"));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "CLOSE");
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (10, 10, 80, 30));
    close->triggerClick();
    EXPECT_TRUE (waitFor ([&] { return ui->tabs->getCurrentTabName() == "MAIN"; }));
    EXPECT_EQ (ui->tabs->getCurrentTabName(), "MAIN");
}
} // namespace
