// The editor against the real processor, its real bank and global-settings files in a
// temporary settings folder, on a real (virtual) display: the way of a change there and
// back, the processor's messages, every command, the value bubble, scaling, the manual
// and the about screen, and what happens to late steps after the editor is gone.

#include <gtest/gtest.h>

#include "core/ParameterSpec.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/ProgramBank.h"
#include "editor/PluginProjectAudioProcessorEditor.h"
#include "editor/PluginUI.h"
#include "widgets/CQorLogo.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/PictureStore.h"
#include "widgets/QorAnimatedAboutScreen.h"
#include "widgets/QorCustomComboBox.h"
#include "widgets/QorDialogWindow.h"
#include "widgets/QorHtmlTextEdit.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

#include <cmath>
#include <memory>

using kestrum::test::deliverPostedMessages;
using kestrum::test::waitFor;
using kestrum::test::waitPast;
using kestrum::test::ScopedTemporaryHome;
using Editor = PluginProjectAudioProcessorEditor;

namespace
{
/** Counts the changes one processor parameter hears, on any thread. */
struct ParameterChangeCounter : public juce::AudioProcessorParameter::Listener
{
    // Called for every value change from whatever thread sets the parameter; the atomic counter
    // lets the test read it safely on the message thread.
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
    std::atomic<int> changes { 0 };
};

// Fixture giving each test a fresh processor and a shown editor inside a temporary home folder, so
// bank and globals files start from nothing in every test. The processor is prepared at 44100 Hz
// with stereo output and 256-sample blocks.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display the editor cannot be put on the desktop, so the whole test is skipped
        // rather than failed.
        if (! kestrum::test::hasDisplay())
            GTEST_SKIP() << "the editor needs a display";

        home = std::make_unique<ScopedTemporaryHome>();
        createProcessor();
        editor = openEditor();
        // Anything queued while the processor and editor were built is delivered here, so no
        // pending message lands in the middle of a test's checks.
        EXPECT_TRUE (deliverPostedMessages());
    }

    // Torn down in reverse order of creation. The editor goes before the processor it came from,
    // and the processor before the temporary home whose files it writes on destruction.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        home.reset();
    }

    void createProcessor()
    {
        processor = std::make_unique<PluginProjectAudioProcessor>();
        // No inputs and two outputs, matching the two-channel buffers the tests pass to
        // processBlock.
        processor->setPlayConfigDetails (0, 2, 44100.0, 256);
        processor->prepareToPlay (44100.0, 256);
    }

    /** A new editor from the processor, shown on the desktop as a host would. */
    std::unique_ptr<Editor> openEditor()
    {
        // createEditor hands over a raw pointer; the unique_ptr takes ownership, and the
        // dynamic_cast yields null if the editor is not of the expected class.
        std::unique_ptr<Editor> made (dynamic_cast<Editor*> (processor->createEditor()));
        EXPECT_NE (made, nullptr);

        if (made != nullptr)
        {
            made->addToDesktop (0);
            made->setVisible (true);
        }

        return made;
    }

    PluginUI& ui() { return *editor->getPluginUI(); }
    ProgramBank& bank() { return processor->getProgramBank(); }

    // Looks a control up by component ID inside one named page and returns null when the page or
    // the ID is missing. With e left null it searches the fixture's editor, otherwise the given
    // one.
    juce::Component* find (const char* page, const char* id, Editor* e = nullptr)
    {
        auto& u = *(e != nullptr ? e : editor.get())->getPluginUI();
        auto* content = u.tabs->getTabContentComponentByName (page);
        return content != nullptr ? u.findComponentByID (id, content) : nullptr;
    }

    juce::Slider& slider (const char* page, const char* id, Editor* e = nullptr)
    {
        // The ID is streamed into the failure message so the missing or mistyped control can be
        // identified.
        auto* s = dynamic_cast<juce::Slider*> (find (page, id, e));
        EXPECT_NE (s, nullptr) << id;
        return *s;
    }

    juce::AudioProcessorParameter& parameter (const char* id)
    {
        // Parameters are found by the same ID the control carries, so a control and its parameter
        // pair up by name.
        return *processor->getParameters()[findParameterIndex (id)];
    }

    juce::String currentPage() { return ui().tabs->getCurrentTabName(); }

    QorHtmlTextEdit& helpView()
    {
        auto* view = editor->getHelpHistory().view;
        EXPECT_NE (view, nullptr);
        return *view;
    }

    /** The Program elements of the bank file on disk. */
    int programsOnDisk()
    {
        // Parses the file afresh each time, so the count reflects what was written to disk rather
        // than the bank in memory; -1 means the file did not parse.
        auto xml = juce::parseXML (bank().getBankFile());
        return xml != nullptr ? xml->getNumChildElements() : -1;
    }

    /** Answers the editor's dialog as the Return or Escape key does. */
    void answerDialog (bool ok)
    {
        // Return answers OK and Escape answers Cancel, through the same keyPressed path a user's
        // key takes.
        editor->getDialog().keyPressed (juce::KeyPress (ok ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey),
                                        nullptr);
    }

    /** The backup that every store and restore writes first cannot be written: a
        directory stands where it belongs. */
    void blockBankBackup()
    {
        const auto backup = bank().getBackupFile();
        backup.deleteFile();
        // A file cannot be written where a directory stands, and the child file keeps the
        // directory non-empty so it cannot be removed as an empty one.
        ASSERT_TRUE (backup.createDirectory());
        ASSERT_TRUE (backup.getChildFile ("keep").replaceWithText ("x"));
    }

    std::unique_ptr<ScopedTemporaryHome> home;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};
} // namespace

//==============================================================================
TEST_F (EditorTest, BuildsThePagesAndTakesThePlugInSize)
{
    EXPECT_EQ (processor->hasEditor(), true);
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 512);
    EXPECT_EQ (ui().getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
    // The tab buttons take no height, so the pages fill the full 1024 x 512 area.
    EXPECT_EQ (ui().tabs->getTabbedButtonBar().getHeight(), 0);
    EXPECT_EQ (currentPage(), "MAIN");

    // The device-settings page exists only where the process is an application.
    const auto pages = ui().tabs->getTabNames();
    // Three pages in a plug-in and four standalone; the names are compared against a prefix of the
    // full list, so the order is checked either way.
    EXPECT_EQ (pages.size(), juce::JUCEApplicationBase::isStandaloneApp() ? 4 : 3);
    EXPECT_EQ (pages.joinIntoString (","), juce::StringArray ({ "MAIN", "SETTINGS", "HELP", "DEVICE SETTINGS" })
                                              .joinIntoString (",", 0, pages.size()));

    ASSERT_NE (editor->getProgramCombo(), nullptr);
    EXPECT_EQ (editor->getProgramCombo()->getNumItems(), bank().getNumPrograms());

    auto* version = ui().findLabel ("lbl_VersionInfo");
    ASSERT_NE (version, nullptr);
    EXPECT_EQ (version->getText(), "v.1.0.0");

    // Logo in the top right corner of the first page, dialog and bubble hidden.
    EXPECT_EQ (editor->getLogo().getBounds(), juce::Rectangle<int> (1024 - 162, 15, 150, 50));
    // The logo is a child of page 0's content, not of the editor itself.
    EXPECT_EQ (editor->getLogo().getParentComponent(), ui().tabs->getTabContentComponent (0));
    // A freshly opened editor shows the logo in its initial colour, before any timer tick changes
    // it; this temporary editor is destroyed at the end of the statement.
    EXPECT_EQ (openEditor()->getLogo().colour, juce::Colour (0x40ffffff));
    EXPECT_FALSE (editor->getDialog().isVisible());
    // The dialog is enlarged by a transform of 1.25, not by larger bounds.
    EXPECT_EQ (editor->getDialog().getTransform(), juce::AffineTransform::scale (1.25f));
    EXPECT_EQ (editor->getDialog().findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xfa1a1010));
    EXPECT_FALSE (editor->getValueBubble().isVisible());
    EXPECT_EQ (editor->getValueBubble().getParentComponent(), &ui());
    EXPECT_EQ (editor->getValueBubble().findColour (juce::BubbleComponent::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (editor->getValueBubble().findColour (juce::BubbleComponent::outlineColourId), juce::Colour (0xffffffff));

    // Drag sensitivity: knobs and sliders 200 px, drawbars 350 px.
    EXPECT_EQ (slider ("MAIN", "sld_Volume").getMouseDragSensitivity(), 200);
    EXPECT_EQ (slider ("MAIN", "sld_DelayTime").getMouseDragSensitivity(), 200);
    // Drawbars need 350 pixels of drag for their full range against 200 for the knobs, so they
    // move less per pixel.
    EXPECT_EQ (slider ("MAIN", "sld_DB_16").getMouseDragSensitivity(), 350);
    EXPECT_EQ (slider ("MAIN", "sld_DB_m").getMouseDragSensitivity(), 350);

    // The editor paints black behind the pages.
    auto image = kestrum::test::snapshot (*editor);
    // Pixel (0, 511) is the bottom-left corner of the 1024 x 512 editor.
    EXPECT_TRUE (kestrum::test::pixelIs (image, 0, 511, juce::Colour (0xff000000), 40));
}

TEST_F (EditorTest, AUserChangeReachesTheParameterOnceAndComesBackWithoutASecondReport)
{
    auto& volume = slider ("MAIN", "sld_Volume");
    auto& volumeParameter = parameter ("sld_Volume");

    ParameterChangeCounter counter;
    volumeParameter.addListener (&counter);

    int reports = 0;
    // The editor's own handler is kept and called from the wrapper, so the change still travels
    // its real path while reports are counted.
    auto reportToEditor = ui().onValueChanged;
    ui().onValueChanged = [&] (const juce::String& code, const juce::String& id, double value) {
        ++reports;
        reportToEditor (code, id, value);
    };

    // The user turns the knob: one report, one parameter change.
    volume.setValue (0.3, juce::sendNotificationSync);
    // sendNotificationSync made the slider report within the call, so both counts can be checked
    // without pumping messages.
    EXPECT_EQ (reports, 1);
    EXPECT_EQ (counter.changes.load(), 1);
    EXPECT_NEAR (volumeParameter.getValue(), 0.3f, 1.0e-6f);
    // The bubble shows the value as a percentage: 0.3 becomes 30%.
    EXPECT_EQ (editor->getValueBubbleText(), "30%");

    // The processor's "UpdateParameter=" sets the knob back without a report.
    EXPECT_TRUE (deliverPostedMessages());
    // Delivering the processor's UpdateParameter message sets the knob from the parameter without
    // reporting, so neither count rises.
    EXPECT_EQ (reports, 1);
    EXPECT_EQ (counter.changes.load(), 1);
    EXPECT_NEAR (volume.getValue(), 0.3, 1.0e-6);

    // A combo value is 1-based and a row that is no parameter goes nowhere.
    editor->controlValueChanged ({}, "btn_OpenMenu", 1.0);
    editor->controlValueChanged ({}, "sld_Unknown", 1.0);
    EXPECT_EQ (counter.changes.load(), 1);

    volumeParameter.removeListener (&counter);
}

TEST_F (EditorTest, AMidiControlChangeMovesTheKnob)
{
    auto& volume = slider ("MAIN", "sld_Volume");
    auto& pedal = slider ("SETTINGS", "sld_Pedal");

    juce::MidiBuffer midi;
    // Controllers 7 and 11 on channel 1 are expected to drive the volume knob and the pedal
    // slider, each scaled from 0..127 to 0..1.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 32), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 96), 0);
    juce::AudioBuffer<float> buffer (2, 256);
    // The knobs are checked only after the queued messages are delivered, which is where the
    // processor's update reaches them.
    processor->processBlock (buffer, midi);

    EXPECT_TRUE (deliverPostedMessages());
    // The knob matches its parameter to within one slider step, since the slider rounds to its
    // interval.
    EXPECT_NEAR (volume.getValue(), parameter ("sld_Volume").getValue(), volume.getInterval());
    EXPECT_NEAR (volume.getValue(), 32.0 / 127.0, 0.01);
    EXPECT_NEAR (pedal.getValue(), 96.0 / 127.0, 0.01);

    // A change that does not come from the user shows no bubble.
    EXPECT_EQ (editor->getValueBubbleText(), "");
    EXPECT_FALSE (editor->getValueBubble().isVisible());
}

TEST_F (EditorTest, UpdateMessagesPushTheProcessorValuesIntoTheControls)
{
    auto& volume = slider ("MAIN", "sld_Volume");
    auto& drawbar = slider ("MAIN", "sld_DB_16");
    auto& tuning = slider ("SETTINGS", "sld_TuneA");
    auto* vibrato = dynamic_cast<juce::Button*> (find ("MAIN", "btn_VIB"));
    ASSERT_NE (vibrato, nullptr);

    // Known values are set and pushed into the controls first. After scrambling, a control that
    // shows one of these values again was refreshed by the message under test.
    parameter ("sld_Volume").setValueNotifyingHost (0.25f);
    parameter ("sld_DB_16").setValueNotifyingHost (0.5f);
    parameter ("sld_TuneA").setValueNotifyingHost (0.75f);
    parameter ("btn_VIB").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (deliverPostedMessages());

    // Moves each control away from its parameter without notifying, so nothing is sent back to the
    // processor.
    auto scramble = [&] {
        volume.setValue (0.9, juce::dontSendNotification);
        drawbar.setValue (0.9, juce::dontSendNotification);
        tuning.setValue (0.1, juce::dontSendNotification);
        vibrato->setToggleState (false, juce::dontSendNotification);
    };

    // Each message and the controls it must restore. An update names one row by the leading digits
    // after '='; missing or non-numeric digits count as row 0, and an out-of-range or overflowing
    // number restores nothing. Row 0 is the volume and row 2 the drawbar. UpdateUI refreshes every
    // control, and an unknown message refreshes none.
    const struct
    {
        const char* message;
        bool volumeBack, othersBack;
    } cases[] = {
        { "UpdateParameter=0", true, false },
        { "UpdateParameter=33", false, false },
        { "UpdateParameter=4000000000000", false, false },
        { "UpdateParameter=", true, false },   // no digits: row 0
        { "UpdateParameter=x7", true, false }, // no leading digits: row 0
        { "UpdateParameter=2", false, false }, // the drawbar only
        { "UpdateUI", true, true },
        { "Something else", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        scramble();
        editor->actionListenerCallback (c.message);

        EXPECT_NEAR (volume.getValue(), c.volumeBack ? 0.25 : 0.9, 1.0e-6);
        EXPECT_NEAR (tuning.getValue(), c.othersBack ? 0.75 : 0.1, 1.0e-6);
        EXPECT_EQ (vibrato->getToggleState(), c.othersBack);
        // Only row 2 or a full refresh brings the drawbar back.
        const bool drawbarBack = c.othersBack || juce::String (c.message) == "UpdateParameter=2";
        EXPECT_NEAR (drawbar.getValue(), drawbarBack ? 0.5 : 0.9, 1.0e-6);
    }
}

TEST_F (EditorTest, ProgramChangedSelectsTheCurrentProgramOrShowsEmptyProgram)
{
    auto& combo = *editor->getProgramCombo();
    const auto programs = bank().getPrograms();
    ASSERT_GE (programs.size(), 4);

    processor->setCurrentProgram (2);
    EXPECT_TRUE (deliverPostedMessages());
    // Combo item IDs are the program index plus one, so program 2 is ID 3.
    EXPECT_EQ (combo.getSelectedId(), 3);
    EXPECT_EQ (combo.getText(), programs[2].name);

    // The current program deleted from the end of the bank: its index lies past the end.
    const int last = programs.size() - 1;
    processor->setCurrentProgram (last);
    EXPECT_TRUE (deliverPostedMessages());
    // Deleting through the bank alone leaves the processor's current program where it was, one
    // past the new last index.
    ASSERT_TRUE (bank().deleteProgram (last));
    ASSERT_EQ (processor->getCurrentProgram(), last);

    // The box shows Empty Program while its selected ID still follows the index-plus-one rule,
    // last + 1.
    editor->actionListenerCallback ("ProgramChanged");
    EXPECT_EQ (combo.getText(), "Empty Program");
    EXPECT_EQ (combo.getSelectedId(), last + 1);
}

//==============================================================================
TEST_F (EditorTest, PageCommandsChangeThePage)
{
    // Commands applied in sequence, each starting from the page the previous one left. File-menu
    // item 10 opens the manual, while items 0 and 7 leave the page unchanged. The device-settings
    // command changes the page only in the standalone app.
    const struct
    {
        const char* id;
        double value;
        const char* page;
    } steps[] = {
        { "btn_Settings", 0.0, "SETTINGS" },
        { "btn_Settings_close", 0.0, "MAIN" },
        { "btn_Help", 0.0, "HELP" },
        { "btn_Help_close", 0.0, "MAIN" },
        { "cmb_FileMenu", 10.0, "HELP" },
        { "btn_CloseAudioMidiSettingsPanel", 0.0, "MAIN" },
        { "btn_Settings", 0.0, "SETTINGS" },
        { "btn_OpenMenu", 0.0, nullptr },  // no command, no parameter: the page stays
        { "cmb_FileMenu", 0.0, nullptr },  // the separator
        { "cmb_FileMenu", 7.0, nullptr },
        { "btn_OpenDeviceSettings", 0.0, juce::JUCEApplicationBase::isStandaloneApp() ? "DEVICE SETTINGS" : nullptr },
        { "btn_CloseAudioMidiSettingsPanel", 0.0, "MAIN" },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.id) + " " + juce::String (s.value));
        const auto before = currentPage();
        editor->controlValueChanged ({}, s.id, s.value);
        // A null page means the command must leave the current page as it was.
        EXPECT_EQ (currentPage(), s.page != nullptr ? juce::String (s.page) : before);
    }

    // The real button on the main page goes the same way.
    auto* helpButton = find ("MAIN", "btn_Help");
    // Makes sure MAIN is the current page before its button is clicked.
    editor->controlValueChanged ({}, "btn_Settings_close", 0.0);
    ASSERT_NE (helpButton, nullptr);
    // A real mouse click on the button takes the same route as calling controlValueChanged.
    kestrum::test::click (*helpButton, { 5.0f, 5.0f });
    EXPECT_EQ (currentPage(), "HELP");
}

TEST_F (EditorTest, GlobalSettingsAreShownAndWrittenToTheGlobalsFile)
{
    // Nothing stored yet: the defaults show.
    auto* tuning = dynamic_cast<QorCustomComboBox*> (find ("SETTINGS", "cmb_GlobalTuning"));
    auto* channel = dynamic_cast<QorCustomComboBox*> (find ("SETTINGS", "cmb_MidiChannel"));
    auto* programChange = dynamic_cast<juce::Button*> (find ("SETTINGS", "btn_ReceiveMidiPC"));
    auto* controlChange = dynamic_cast<juce::Button*> (find ("SETTINGS", "btn_ReceiveMidiCC"));
    ASSERT_TRUE (tuning != nullptr && channel != nullptr && programChange != nullptr && controlChange != nullptr);
    // With nothing stored, tuning shows item 11 and the channel item 17, whose text is OMNI.
    EXPECT_EQ (tuning->getSelectedId(), 11);
    EXPECT_EQ (channel->getSelectedId(), 17);
    EXPECT_EQ (channel->getText(), "OMNI");
    EXPECT_TRUE (programChange->getToggleState());
    EXPECT_TRUE (controlChange->getToggleState());

    // Each command, the globals key it writes and the value stored there: tuning item 13 is stored
    // as 13 and sets the processor to 442 Hz, channel item 5 as 5, and toggles switched off as 0.
    const struct
    {
        const char* id;
        double value;
        const char* key;
        const char* stored;
    } cases[] = {
        { "cmb_GlobalTuning", 13.0, "GlobalTuning", "13" },
        { "cmb_MidiChannel", 5.0, "MidiChannel", "5" },
        { "btn_ReceiveMidiPC", 0.0, "ReceiveMidiPC", "0" },
        { "btn_ReceiveMidiCC", 0.0, "ReceiveMidiCC", "0" },
    };

    for (const auto& c : cases)
        editor->controlValueChanged ({}, c.id, c.value);

    // Applied at once.
    EXPECT_FLOAT_EQ (processor->getTuningHz(), 442.0f);
    EXPECT_EQ (processor->getMidiChannel(), 5);
    EXPECT_FALSE (processor->getReceiveProgramChange());
    EXPECT_FALSE (processor->getReceiveControlChange());

    // On disk once the processor has gone.
    const auto globals = juce::File (processor->getSettingsFolder()).getChildFile ("Kestrum.globals");
    // The file is parsed only after the editor and then the processor are destroyed, which is when
    // this test expects the globals to be on disk.
    editor.reset();
    processor.reset();

    auto xml = juce::parseXML (globals);
    ASSERT_NE (xml, nullptr) << globals.getFullPathName();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        juce::String stored;

        // Each child element is one setting with a name and a val attribute; a missing key leaves
        // stored empty and fails the comparison.
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == c.key)
                stored = value->getStringAttribute ("val");

        EXPECT_EQ (stored, c.stored);
    }

    // A new editor shows what is stored.
    createProcessor();
    editor = openEditor();
    tuning = dynamic_cast<QorCustomComboBox*> (find ("SETTINGS", "cmb_GlobalTuning"));
    channel = dynamic_cast<QorCustomComboBox*> (find ("SETTINGS", "cmb_MidiChannel"));
    programChange = dynamic_cast<juce::Button*> (find ("SETTINGS", "btn_ReceiveMidiPC"));
    EXPECT_EQ (tuning->getSelectedId(), 13);
    EXPECT_EQ (tuning->getText(), "A = 442 Hz");
    EXPECT_EQ (channel->getSelectedId(), 5);
    EXPECT_FALSE (programChange->getToggleState());
}

TEST_F (EditorTest, PreviousNextAndTheProgramBoxSelectPrograms)
{
    const int n = bank().getNumPrograms();
    ASSERT_GE (n, 4);

    // Previous and next stop at the ends instead of wrapping. A program box value is its 1-based
    // item, so item 3 selects program 2.
    const struct
    {
        const char* name;
        int start;
        const char* id;
        double value;
        int expected;
    } cases[] = {
        { "previous at the first", 0, "btn_Prev", 0.0, 0 },
        { "next at the last", n - 1, "btn_Next", 0.0, n - 1 },
        { "previous", 2, "btn_Prev", 0.0, 1 },
        { "next", 2, "btn_Next", 0.0, 3 },
        { "item 3", 0, "cmb_SelectProgram", 3.0, 2 },
        { "item 1", 3, "cmb_SelectProgram", 1.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->setCurrentProgram (c.start);
        ASSERT_EQ (processor->getCurrentProgram(), c.start);

        editor->controlValueChanged ({}, c.id, c.value);
        // The processor's program changes within the call; the box selection is checked only after
        // the queued messages are delivered.
        EXPECT_EQ (processor->getCurrentProgram(), c.expected);

        EXPECT_TRUE (deliverPostedMessages());
        EXPECT_EQ (editor->getProgramCombo()->getSelectedId(), c.expected + 1);
    }
}

TEST_F (EditorTest, LoadingAProgramMovesTheControls)
{
    const auto programs = bank().getPrograms();
    processor->setCurrentProgram (1);
    EXPECT_TRUE (deliverPostedMessages());

    auto& drawbar = slider ("MAIN", "sld_DB_16");
    // Loading program 1 sets the parameters, and the delivered update copies them into the
    // sliders.
    EXPECT_NEAR (drawbar.getValue(), parameter ("sld_DB_16").getValue(), 1.0e-6);
    EXPECT_EQ (editor->getProgramCombo()->getText(), programs[1].name);
}

TEST_F (EditorTest, StoringOverwritesOrAppendsAndSelectsTheStoredProgram)
{
    auto& combo = *editor->getProgramCombo();
    const int n = bank().getNumPrograms();
    processor->setCurrentProgram (1);
    EXPECT_TRUE (deliverPostedMessages());
    const auto name = combo.getText();

    // The overlay starts with the name the box shows and takes at most 32 characters.
    editor->controlValueChanged ({}, "btn_Write", 0.0);
    auto* overlay = editor->getOverlayEditor();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getParentComponent(), &ui());
    EXPECT_EQ (overlay->getBounds(), ui().getLocalBounds());
    EXPECT_EQ (overlay->getPromptLabel().getText(), "Save Program as:");
    EXPECT_EQ (overlay->getTextField().getText(), name);
    EXPECT_EQ (overlay->getTextField().getWidth(), 480);
    EXPECT_EQ (overlay->getTextField().getHeight(), 36);
    EXPECT_EQ (overlay->getHintLabel().getText(),
               "Keep the same name to overwrite the current Program. Type a different name to create a new Program.");
    EXPECT_EQ (overlay->findColour (juce::Label::backgroundColourId), juce::Colour (0xf02a2a2a));
    EXPECT_EQ (ui().getIndexOfChildComponent (overlay), ui().getNumChildComponents() - 1);

    // Typing stops at 32 characters.
    overlay->getTextField().setText ({});
    // Inserting at the caret applies the field's 32-character limit; setText is then used to put
    // the name back.
    overlay->getTextField().insertTextAtCaret (juce::String::repeatedString ("A", 40));
    EXPECT_EQ (overlay->getTextField().getText().length(), 32);
    overlay->getTextField().setText (name);

    // Same name: overwritten in place.
    parameter ("sld_DB_4").setValueNotifyingHost (0.125f);
    overlay->commitEdit();
    EXPECT_EQ (bank().getNumPrograms(), n);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    float storedDrawbar = -1.0f;
    for (const auto& stored : bank().getPrograms()[1].parameters)
        storedDrawbar = stored.id == "sld_DB_4" ? stored.defaultValue : storedDrawbar;
    EXPECT_NEAR (storedDrawbar, 0.125f, 1.0e-3f);

    // A new name: appended as the last item and selected. A second overlay replaces the first.
    editor->controlValueChanged ({}, "btn_Write", 0.0);
    EXPECT_NE (editor->getOverlayEditor(), nullptr);
    editor->getOverlayEditor()->getTextField().setText ("MY NEW SOUND");
    editor->getOverlayEditor()->commitEdit();
    // The new program is appended at index n and made current; the box follows once the posted
    // messages arrive.
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (bank().getNumPrograms(), n + 1);
    EXPECT_EQ (processor->getCurrentProgram(), n);
    EXPECT_EQ (combo.getNumItems(), n + 1);
    EXPECT_EQ (combo.getSelectedId(), n + 1);
    EXPECT_EQ (combo.getText(), "MY NEW SOUND");

    // An empty name stores nothing.
    editor->onSaveProgramAsEntered ({});
    EXPECT_EQ (bank().getNumPrograms(), n + 1);
    EXPECT_FALSE (editor->getDialog().isVisible());
}

TEST_F (EditorTest, FailedBankWritesShowTheErrorDialogAndRefreshTheList)
{
    auto& dialog = editor->getDialog();
    const int n = bank().getNumPrograms();
    processor->setCurrentProgram (1);
    EXPECT_TRUE (deliverPostedMessages());

    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        { "store", [&] { editor->onSaveProgramAsEntered ("CANNOT BE STORED"); } },
        { "factory restore", [&] { editor->onRestoreFactoryBankConfirmed (true); } },
    };

    // With the backup blocked, both the store and the factory restore fail, leaving the program
    // count and the current program as they were.
    blockBankBackup();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Hidden first, so each case's check sees the dialog its own action raised and not the one
        // left by the previous case.
        dialog.hideDialog();
        c.act();

        EXPECT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getDialogType(), QorDialogWindow::error);
        EXPECT_EQ (dialog.getTitle(), "ERROR!");
        EXPECT_EQ (dialog.getMessage(), "There was an error trying to save the Program Bank file.");
        EXPECT_EQ (processor->getCurrentProgram(), 1);
        EXPECT_EQ (bank().getNumPrograms(), n);
        // OK dismisses the error before the next case.
        answerDialog (true);
    }

    // A delete that the bank refuses: the program is no longer in the file.
    auto xml = juce::parseXML (bank().getBankFile());
    ASSERT_NE (xml, nullptr);
    // Removing program 1 from the file behind the bank's back makes the delete of current program
    // 1 fail.
    xml->removeChildElement (xml->getChildElement (1), true);
    ASSERT_TRUE (bank().getBankFile().replaceWithText (xml->toString()));

    dialog.hideDialog();
    editor->controlValueChanged ({}, "cmb_FileMenu", 2.0);
    // Item 2 asks first; OK confirms the delete, the bank refuses it, and the error dialog takes
    // the question's place.
    answerDialog (true);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getDialogType(), QorDialogWindow::error);
    EXPECT_EQ (dialog.getTitle(), "ERROR!");

    // The list was refreshed from the bank all the same.
    EXPECT_TRUE (deliverPostedMessages());
    // Even after the failed delete the list was rebuilt from the bank, so its item count matches
    // what the bank now holds.
    EXPECT_EQ (editor->getProgramCombo()->getNumItems(), bank().getNumPrograms());
}

TEST_F (EditorTest, FileMenuActsOnTheBankFileOnlyAfterOk)
{
    auto& dialog = editor->getDialog();
    const auto bankFile = bank().getBankFile();
    const int n = bank().getNumPrograms();
    processor->setCurrentProgram (2);
    const auto deletedName = bank().getPrograms()[2].name;

    // 1: every parameter back to its default, no question, the bank file untouched.
    const auto before = bankFile.loadFileAsString();
    parameter ("sld_Volume").setValueNotifyingHost (0.1f);
    parameter ("sld_DB_IV").setValueNotifyingHost (0.0f);
    // Item 1 resets every parameter to its spec default with no question asked. The volume knob
    // returns to 0.8, and the bank file stays unchanged.
    editor->controlValueChanged ({}, "cmb_FileMenu", 1.0);
    for (int row = 0; row < kNumParameters; ++row)
        EXPECT_NEAR (processor->getParameters()[row]->getValue(), kParameterSpecs[(size_t) row].defaultValue, 1.0e-3f)
            << kParameterSpecs[(size_t) row].id;
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_NEAR (slider ("MAIN", "sld_Volume").getValue(), 0.8, 1.0e-3);
    EXPECT_EQ (bankFile.loadFileAsString(), before);

    const struct
    {
        int item;
        const char* title;
        const char* text;
    } questions[] = {
        { 2, "DELETE PROGRAM?", "Are you sure you want to delete the selected Program?" },
        { 3, "RESTORE FACTORY BANK?", "Do you wish to delete all current Programs and restore the Factory Bank?" },
    };

    // Cancel leaves the file as it is.
    for (const auto& q : questions)
    {
        // Each question is checked for its dialog type, title and text, then cancelled, and the
        // file must be unchanged afterwards.
        SCOPED_TRACE (q.item);
        editor->controlValueChanged ({}, "cmb_FileMenu", (double) q.item);
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getDialogType(), QorDialogWindow::okCancel);
        EXPECT_EQ (dialog.getTitle(), q.title);
        EXPECT_EQ (dialog.getMessage(), q.text);
        answerDialog (false);
        EXPECT_EQ (bankFile.loadFileAsString(), before);
    }

    // "CloseDialog" hides a question without answering it.
    editor->controlValueChanged ({}, "cmb_FileMenu", 3.0);
    // The dialog may hide only after the call returns, so its visibility is waited for; no answer
    // is given, so the file stays untouched.
    editor->actionListenerCallback ("CloseDialog");
    EXPECT_TRUE (waitFor ([&dialog] { return ! dialog.isVisible(); }));
    EXPECT_EQ (bankFile.loadFileAsString(), before);

    // 2 with OK: the current program leaves the file and the list; the sound stays.
    const float volume = parameter ("sld_Volume").getValue();
    editor->controlValueChanged ({}, "cmb_FileMenu", 2.0);
    answerDialog (true);
    // Deleting program 2 leaves n - 1 programs on disk and in the box, none of them with the
    // deleted name.
    EXPECT_EQ (programsOnDisk(), n - 1);
    EXPECT_EQ (editor->getProgramCombo()->getNumItems(), n - 1);
    for (int i = 0; i < editor->getProgramCombo()->getNumItems(); ++i)
        EXPECT_NE (editor->getProgramCombo()->getItem (i)->getText(), deletedName);
    EXPECT_FLOAT_EQ (parameter ("sld_Volume").getValue(), volume);

    // 3 with OK: the factory bank again, program 0 loaded.
    editor->controlValueChanged ({}, "cmb_FileMenu", 3.0);
    answerDialog (true);
    // Restoring brings back the n programs of the factory bank and makes program 0 current; item
    // ID 1 is selected once the updates arrive.
    EXPECT_EQ (programsOnDisk(), n);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (editor->getProgramCombo()->getNumItems(), n);
    // A dialog may still be showing, but it must not be an error.
    EXPECT_FALSE (dialog.isVisible() && dialog.getDialogType() == QorDialogWindow::error);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_EQ (editor->getProgramCombo()->getSelectedId(), 1);
}

TEST_F (EditorTest, FavouriteProgramsAreListedInYellow)
{
    // The Favorite attribute is set in the bank, and the list is rebuilt so the box picks it up.
    ASSERT_TRUE (bank().setProgramAttribute (1, "Favorite", "1"));
    editor->refreshProgramList();

    auto& combo = *editor->getProgramCombo();
    // Only item 1 is marked; item 0 keeps a different text colour.
    EXPECT_EQ (combo.getItem (1)->findColour (juce::Label::textColourId), juce::Colour (0xfffdfb30));
    EXPECT_NE (combo.getItem (0)->findColour (juce::Label::textColourId), juce::Colour (0xfffdfb30));
}

//==============================================================================
TEST_F (EditorTest, ValueBubbleShowsPercentMillisecondsOrNothing)
{
    // Volume and tuning show a percentage and the delay time milliseconds (0.6 gives 300.4 ms).
    // Drawbars, toggle buttons and controls without a parameter show no bubble.
    const struct
    {
        const char* page;
        const char* id;
        float value;
        const char* text;
    } cases[] = {
        { "MAIN", "sld_Volume", 0.8f, "80%" },
        { "MAIN", "sld_DelayTime", 0.6f, "300.4 ms" },
        { "SETTINGS", "sld_TuneA", 0.5f, "50%" },
        { "MAIN", "sld_DB_16", 0.3f, "" },
        { "MAIN", "btn_VIB", 1.0f, "" },
        { "MAIN", "btn_Prev", 0.0f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ui().showPanel (c.page);
        editor->getValueBubble().setVisible (false);

        // btn_Prev has no parameter row, so no value is set for it.
        if (const int row = findParameterIndex (c.id); row >= 0)
            processor->getParameters()[row]->setValueNotifyingHost (c.value);

        auto* control = find (c.page, c.id);
        ASSERT_NE (control, nullptr);
        // The editor's own mouseDown is called with an event placed on the control, as if relayed
        // from it; the editor records the control's bounds and decides on the bubble.
        editor->mouseDown (kestrum::test::mouseEventAt (*control, { 3.0f, 3.0f }, { 3.0f, 3.0f }, false));

        EXPECT_EQ (editor->getLastMouseDownBounds(), control->getBoundsInParent());
        EXPECT_EQ (editor->getValueBubble().isVisible(), juce::String (c.text).isNotEmpty());

        if (juce::String (c.text).isNotEmpty())
        {
            EXPECT_EQ (editor->getValueBubbleText(), c.text);
            // Above the pressed control.
            EXPECT_LT (editor->getValueBubble().getY(), control->getBoundsInParent().getY());
            // The bubble sits above the control, its bottom no lower than the control's middle.
            EXPECT_LE (editor->getValueBubble().getBottom(), control->getBoundsInParent().getCentreY());
        }
    }

    // Shown for a second.
    ui().showPanel ("MAIN");
    auto* volume = find ("MAIN", "sld_Volume");
    const auto shownAt = juce::Time::getMillisecondCounter();
    editor->mouseDown (kestrum::test::mouseEventAt (*volume, { 3.0f, 3.0f }, { 3.0f, 3.0f }, false));
    EXPECT_TRUE (editor->getValueBubble().isVisible());
    EXPECT_TRUE (waitFor ([this] { return ! editor->getValueBubble().isVisible(); }));
    // The bubble hides by itself, no sooner than bubbleShowMs after the press.
    EXPECT_GE ((int) (juce::Time::getMillisecondCounter() - shownAt), Editor::bubbleShowMs);
}

TEST_F (EditorTest, ScalesAndCentresThePages)
{
    // The pages keep their 1024 x 512 size and are scaled by the smaller of width/1024 and
    // height/512, then centred. For 1024 x 768 that gives scale 1 and a top offset of (768 - 512)
    // / 2 = 128. For 512 x 512 it gives 0.5, a 512 x 256 area and an offset of (512 - 256) / 2 =
    // 128.
    const struct
    {
        int width, height;
        float scale;
        juce::Rectangle<int> area;
    } cases[] = {
        { 2048, 1024, 2.0f, { 0, 0, 2048, 1024 } },
        { 1024, 768, 1.0f, { 0, 128, 1024, 512 } },
        { 512, 512, 0.5f, { 0, 128, 512, 256 } },
        { 1024, 512, 1.0f, { 0, 0, 1024, 512 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);
        EXPECT_EQ (ui().getTransform(), juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (ui().getBoundsInParent(), c.area);
        EXPECT_EQ (ui().getWidth(), 1024);
    }
}

TEST_F (EditorTest, LogoFollowsTheOutputLevel)
{
    auto& logo = editor->getLogo();

    // Silence: hue and brightness at their lower limits, no turn.
    editor->timerCallback();
    EXPECT_EQ (logo.colour, juce::Colour::fromHSV (0.35f, 0.35f, 0.35f, 1.0f));
    EXPECT_FLOAT_EQ (logo.angle, 0.0f);

    // A held chord lights it up.
    juce::MidiBuffer midi;
    // Five notes at full velocity go in the first block only; the buffer is cleared afterwards, so
    // the later blocks just sound the held chord.
    for (int note : { 48, 60, 64, 67, 72 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 200; ++block)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
    }

    const float level = processor->getMeterLevelForUi();
    ASSERT_GT (level, 0.0f);
    editor->timerCallback();
    // After this tick the angle is 0.05 times the level. The hue is the level clamped to 0.35..1,
    // and the brightness is sin(2 x level) clamped to 0.35..0.5.
    EXPECT_FLOAT_EQ (logo.angle, 0.05f * level);
    EXPECT_EQ (logo.colour, juce::Colour::fromHSV (juce::jlimit (0.35f, 1.0f, level), 0.35f,
                                                   juce::jlimit (0.35f, 0.5f, std::sin (2.0f * level)), 1.0f));
}

TEST_F (EditorTest, OnlyTheNewestEditorHearsTheProcessor)
{
    // The second editor becomes the one the processor's updates reach; the first keeps its
    // controls but no longer hears the processor.
    auto second = openEditor();
    ASSERT_NE (second, nullptr);

    auto& firstVolume = slider ("MAIN", "sld_Volume");
    auto& secondVolume = slider ("MAIN", "sld_Volume", second.get());
    firstVolume.setValue (0.9, juce::dontSendNotification);
    secondVolume.setValue (0.9, juce::dontSendNotification);

    parameter ("sld_Volume").setValueNotifyingHost (0.2f);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_NEAR (secondVolume.getValue(), 0.2, 1.0e-6);
    EXPECT_NEAR (firstVolume.getValue(), 0.9, 1.0e-6);

    // The old editor can still work the processor; the reply goes to the new one.
    editor->controlValueChanged ({}, "sld_Volume", 0.4);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_NEAR (secondVolume.getValue(), 0.4, 1.0e-6);
    EXPECT_NEAR (firstVolume.getValue(), 0.9, 1.0e-6);

    // The second editor is destroyed inside the test, before TearDown destroys the first.
    second.reset();
}

TEST_F (EditorTest, LateStepsAfterTheEditorIsGoneDoNothing)
{
    // Messages queued for the editor, from the processor and from itself.
    parameter ("sld_Volume").setValueNotifyingHost (0.3f);
    // These calls queue updates for the editor that is about to be destroyed.
    processor->setCurrentProgram (1);
    editor->refreshProgramList();

    // A question open, its answer kept by someone after the editor has closed.
    editor->controlValueChanged ({}, "cmb_FileMenu", 2.0);
    // The dialog's result handler is copied out so it can be called after the editor is gone.
    auto lateAnswer = editor->getDialog().onResult;
    ASSERT_TRUE (lateAnswer != nullptr);

    // The about screen running on the editor's timer, a save overlay waiting.
    editor->showAboutScreen();
    editor->controlValueChanged ({}, "btn_Write", 0.0);
    // Likewise the overlay's commit handler, called later with a name that would otherwise append
    // a program.
    auto lateName = editor->getOverlayEditor()->onCommit;

    const int n = bank().getNumPrograms();
    editor.reset();

    EXPECT_TRUE (waitPast (300)); // past the focus step, the fades and the queued messages
    lateAnswer (true);
    lateName ("LATE NAME");
    // Neither late handler changes the bank, in memory or on disk.
    EXPECT_EQ (bank().getNumPrograms(), n);
    EXPECT_EQ (programsOnDisk(), n);

    // The processor goes on without an editor, and a new one works.
    parameter ("sld_Volume").setValueNotifyingHost (0.6f);
    EXPECT_TRUE (deliverPostedMessages());
    // A new editor picks up the value set while no editor was open.
    editor = openEditor();
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_NEAR (slider ("MAIN", "sld_Volume").getValue(), 0.6, 1.0e-6);
}

//==============================================================================
TEST_F (EditorTest, ManualPageLoadsWithItsHighlightColours)
{
    auto& view = helpView();
    auto& history = editor->getHelpHistory();
    // The history starts with a single entry, the embedded manual page help.htm.
    ASSERT_EQ (history.pages.size(), 1);
    EXPECT_EQ (history.pages[0].page, "help.htm");
    EXPECT_TRUE (view.getTextEditor().getText().contains ("User's Manual"));
    // These colours matter because search hits are shown as the text editor's highlighted region.
    EXPECT_EQ (view.getTextEditor().findColour (juce::TextEditor::highlightColourId), juce::Colour (0xffffff00));
    EXPECT_EQ (view.getTextEditor().findColour (juce::TextEditor::highlightedTextColourId), juce::Colour (0xff000000));

    // Back with one page does nothing.
    editor->controlValueChanged ({}, "btn_Help_back", 0.0);
    EXPECT_EQ (history.pages.size(), 1);
    EXPECT_TRUE (view.getTextEditor().getText().contains ("User's Manual"));
}

TEST_F (EditorTest, SearchFindsWrapsAndSearchesAgain)
{
    ui().showPanel ("HELP");
    auto& view = helpView();
    const auto text = view.getTextEditor().getText();
    const juce::String word ("buzzing");
    const int first = text.indexOf (word);
    const int second = text.indexOf (first + 1, word);
    // The word must occur exactly twice in the manual, so two searches reach both hits and a third
    // wraps around.
    ASSERT_GE (first, 0);
    ASSERT_GT (second, first);
    ASSERT_LT (text.indexOf (second + 1, word), 0);

    // Before any search, search again clears the selection.
    editor->controlValueChanged ({}, "btn_Help_next", 0.0);
    EXPECT_TRUE (view.getTextEditor().getHighlightedRegion().isEmpty());

    editor->controlValueChanged ({}, "btn_Help_search", 0.0);
    auto* overlay = editor->getOverlayEditor();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getPromptLabel().getText(), "Search in this page: ");
    EXPECT_EQ (overlay->getTextField().getText(), "");
    EXPECT_EQ (overlay->getTextField().getWidth(), 560);
    EXPECT_EQ (overlay->getTextField().getHeight(), 36);
    EXPECT_EQ (overlay->getBounds(), ui().getLocalBounds());
    EXPECT_EQ (overlay->findColour (juce::Label::backgroundColourId), juce::Colour (0xf02a2a2a));
    // The save hint is hidden for a search.
    EXPECT_FALSE (overlay->getHintLabel().isVisible());
    overlay->getTextField().setText (word);
    overlay->commitEdit();

    const juce::Range<int> hits[] = { { first, first + word.length() }, { second, second + word.length() } };
    // A committed search highlights the first occurrence. Each search-again moves to the next, and
    // from the last it wraps back to the first.
    EXPECT_EQ (view.getTextEditor().getHighlightedRegion(), hits[0]);
    editor->controlValueChanged ({}, "btn_Help_next", 0.0);
    EXPECT_EQ (view.getTextEditor().getHighlightedRegion(), hits[1]);
    editor->controlValueChanged ({}, "btn_Help_next", 0.0);
    EXPECT_EQ (view.getTextEditor().getHighlightedRegion(), hits[0]);

    // The next search overlay starts with the last search text.
    editor->controlValueChanged ({}, "btn_Help_search", 0.0);
    EXPECT_NE (editor->getOverlayEditor(), nullptr);
    EXPECT_EQ (editor->getOverlayEditor()->getTextField().getText(), word);
}

TEST_F (EditorTest, LinksOpenPagesAndBackReturnsToTheScrollPosition)
{
    ui().showPanel ("HELP");
    auto& view = helpView();
    auto& history = editor->getHelpHistory();
    ASSERT_TRUE (view.mobileStyle);
    const auto manual = view.getTextEditor().getText();

    // A page that is not embedded: remembered, the view stays as it was.
    view.viewport.setViewPosition (0, 300);
    // getScrollY reads the viewport position; it is used both to record the position and to check
    // where back returns.
    const int scrolled = HtmlHistory::getScrollY (view);
    ASSERT_GT (scrolled, 0);
    // A link to a page that is not embedded adds a history entry and saves the old scroll
    // position, but the view keeps showing the manual.
    view.onLinkClicked ("some-page.htm");
    ASSERT_EQ (history.pages.size(), 2);
    EXPECT_EQ (history.pages[1].page, "some-page.htm");
    EXPECT_EQ (history.pages[0].scrollY, scrolled);
    EXPECT_EQ (view.getTextEditor().getText(), manual);

    editor->controlValueChanged ({}, "btn_Help_back", 0.0);
    EXPECT_EQ (history.pages.size(), 1);
    // Back pops the entry and restores the scroll position saved with the previous page.
    EXPECT_EQ (HtmlHistory::getScrollY (view), scrolled);

    // An embedded page shows from its top; back returns to where the user left.
    view.viewport.setViewPosition (0, 500);
    const int deeper = HtmlHistory::getScrollY (view);
    // A link to the embedded manual itself shows it from the top, while the history keeps the
    // deeper position for back.
    view.onLinkClicked ("help.htm");
    ASSERT_EQ (history.pages.size(), 2);
    EXPECT_EQ (HtmlHistory::getScrollY (view), 0);
    EXPECT_EQ (view.getTextEditor().getText(), manual);

    editor->controlValueChanged ({}, "btn_Help_back", 0.0);
    EXPECT_EQ (history.pages.size(), 1);
    EXPECT_EQ (HtmlHistory::getScrollY (view), deeper);
}

TEST_F (EditorTest, AboutScreenOpensFromTheLogoAndTheMenuAndCountsItsFrames)
{
    EXPECT_EQ (editor->getAboutScreen(), nullptr);

    auto& logo = editor->getLogo();
    ASSERT_TRUE (logo.onClick != nullptr);
    // The logo's click handler opens the about screen over the whole UI, on top of every other
    // child.
    kestrum::test::click (logo, { 10.0f, 10.0f });

    auto* first = editor->getAboutScreen();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), &ui());
    EXPECT_EQ (first->getBounds(), ui().getLocalBounds());
    EXPECT_EQ (ui().getIndexOfChildComponent (first), ui().getNumChildComponents() - 1);
    EXPECT_TRUE (first->credits.isNotEmpty());

    // Each editor timer tick advances the screen's frame counter by one.
    for (int tick = 0; tick < 10; ++tick)
        editor->timerCallback();
    EXPECT_EQ (first->frameCounter, 10);

    // After 810 ticks the counter stands at creditFrames, so it stops there rather than counting
    // on.
    for (int tick = 0; tick < 800; ++tick)
        editor->timerCallback();
    EXPECT_EQ (editor->getAboutScreen()->frameCounter, QorAnimatedAboutScreen::creditFrames);

    // From the menu: a new screen whose credits count from the start again.
    juce::Component::SafePointer<juce::Component> old (first);
    // Menu item 11 replaces the screen: the SafePointer turns null because the old screen was
    // deleted, and the new one starts at frame 0.
    editor->controlValueChanged ({}, "cmb_FileMenu", 11.0);
    EXPECT_EQ (old, nullptr);
    ASSERT_NE (editor->getAboutScreen(), nullptr);
    EXPECT_EQ (editor->getAboutScreen()->frameCounter, 0);

    // The real timer drives it too.
    EXPECT_TRUE (waitFor ([this] { return editor->getAboutScreen()->frameCounter > 3; }));
    EXPECT_GT (editor->getAboutScreen()->frameCounter, 3);
}

TEST_F (EditorTest, OpenEditorsShareTheirPicturesWhichGoWithTheLastOfThem)
{
    int decoded = 0;
    {
        // This pointer joins the editors' shared store instead of creating a new one, because a
        // SharedResourcePointer shares one instance among all its holders.
        const juce::SharedResourcePointer<PictureStore> store;
        decoded = store->getNumPictures();
        EXPECT_GT (decoded, 5) << "the pages' and the manual's pictures";

        auto second = openEditor();
        ASSERT_NE (second, nullptr);
        // The second editor reuses the decoded pictures, so the count stays the same.
        EXPECT_EQ (store->getNumPictures(), decoded) << "decoded once for both editors";

        // Both MAIN pages show the very same decoded background.
        const auto& firstBackgrounds = ui().panelBackgrounds;
        const auto& secondBackgrounds = second->getPluginUI()->panelBackgrounds;
        ASSERT_FALSE (firstBackgrounds.isEmpty());
        ASSERT_FALSE (secondBackgrounds.isEmpty());
        // juce::Image equality compares the underlying pixel data object, so a match shows both
        // pages hold the very same decoded picture.
        EXPECT_TRUE (firstBackgrounds[0]->getImage() == secondBackgrounds[0]->getImage());
    }

    // With the last editor the pictures go: a store made now starts empty, held by no one else.
    editor.reset();
    // The inner scope released the test's pointer and the second editor; resetting the last editor
    // dropped the store's final holder, so this pointer creates a new, empty store.
    const juce::SharedResourcePointer<PictureStore> afterwards;
    // A count of 1 means this pointer is the store's only holder.
    EXPECT_EQ (afterwards.getReferenceCount(), 1);
    EXPECT_EQ (afterwards->getNumPictures(), 0);
}
