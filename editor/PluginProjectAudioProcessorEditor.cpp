/*
 * Builds the plug-in window from the embedded MainUI.xml layout and connects its controls to the
 * processor in both directions. Control changes from PluginUI go to controlValueChanged, which
 * first tries handleCommand (panels, help, global settings, program navigation, file menu) and
 * otherwise scales the value into the matching parameter. Values flow back through
 * actionListenerCallback messages, which push parameters, the selected program or a dialog close
 * into the controls. Dialogs and overlays call back through SafePointers, so a reply that arrives
 * after the editor is gone does nothing. A timer animates the logo from the meter level and steps
 * the about screen's frames.
 */
#include "editor/PluginProjectAudioProcessorEditor.h"

#include "core/ParameterSpec.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/ProgramBank.h"
#include "editor/PluginUI.h"
#include "plugin/PluginXErrorFilter.h"
#include "widgets/CQorLogo.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QorAnimatedAboutScreen.h"
#include "widgets/QorCustomComboBox.h"
#include "widgets/QorDialogWindow.h"
#include "widgets/QorHtmlTextEdit.h"

#include <cmath>
#include <sstream>

namespace
{
#ifdef JucePlugin_VersionString
const char* const versionString = JucePlugin_VersionString;
#else
const char* const versionString = "1.0.0";
#endif

const juce::Colour kOverlayBackground { 0xf02a2a2a };
const juce::Colour kFavouriteProgram { 0xfffdfb30 };

/** A global setting's value as text, the way a standard stream prints a double: "13", "0". */
juce::String settingText (double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

/** The stored global settings and the controls that show them. */
struct GlobalSettingControl
{
    const char* key;
    const char* controlId;
    const char* defaultValue;
};

// Each default is the text stored when the setting is missing; it goes through integerValueOf like
// any stored value.
constexpr GlobalSettingControl kGlobalSettingControls[] = {
    { "GlobalTuning", "cmb_GlobalTuning", "11" },
    { "MidiChannel", "cmb_MidiChannel", "17" },
    { "ReceiveMidiPC", "btn_ReceiveMidiPC", "1" },
    { "ReceiveMidiCC", "btn_ReceiveMidiCC", "1" },
};
} // namespace

//==============================================================================
PluginProjectAudioProcessorEditor::PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processor (processorToEdit)
{
    // The editor's windows are the plug-in's first use of its X connection in a host.
    PluginXErrorFilter::installForJuceDisplay();
    // The editor listens to its own broadcasts: refreshProgramList's "ProgramChanged" comes back
    // later through actionListenerCallback.
    addActionListener (this);
    setSize (designWidth, designHeight);
    buildUserInterface();
    // The timer starts only after the interface is built, because timerCallback uses logo without
    // checking it.
    startTimer (timerIntervalMs);
}

PluginProjectAudioProcessorEditor::~PluginProjectAudioProcessorEditor()
{
    // Messages still queued for this editor find it no longer listening and are dropped.
    processor.removeActionListener (this);
    stopTimer();

    // Everything that points into or sits inside pluginUI is cleared or destroyed before pluginUI
    // itself goes.
    helpHistory.view = nullptr;
    helpHistory.pages.clear();
    valueBubble.reset();
    aboutScreen.reset();
    logo.reset();
    dialog.reset();
    overlayEditor.reset();
    programCombo = nullptr;
    pluginUI.reset();
    removeActionListener (this);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::buildUserInterface()
{
    // These point into the PluginUI about to be replaced, so they are cleared before it is
    // rebuilt.
    programCombo = nullptr;
    helpHistory.view = nullptr;
    pluginUI = std::make_unique<PluginUI>();
    addAndMakeVisible (*pluginUI);
    pluginUI->tabs->setTabBarDepth (0);

    pluginUI->buildFromXml (PluginUI::loadEmbeddedText ("MainUI.xml"));
    pluginUI->addMouseListener (this, true);

    dialog = std::make_unique<QorDialogWindow>();
    dialog->setTransform (juce::AffineTransform::scale (1.25f));
    dialog->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xfa1a1010));
    pluginUI->addChildComponent (*dialog);

    auto* firstPage = pluginUI->tabs->getNumTabs() > 0 ? pluginUI->tabs->getTabContentComponent (0) : nullptr;

    if (firstPage != nullptr)
    {
        // Every slider on the first page gets 200 first; the second pass then overrides the sld_DB
        // sliders with 350, so the two loops must stay in this order.
        for (auto* child : firstPage->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                slider->setMouseDragSensitivity (200);

        for (auto* child : firstPage->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && child->getComponentID().startsWith ("sld_DB"))
                slider->setMouseDragSensitivity (350);
    }

    logo = std::make_unique<CQorLogo>();
    // 162 from the right edge with a width of 150 leaves a 12 pixel margin.
    logo->setBounds (pluginUI->getWidth() - 162, 15, 150, 50);
    logo->colour = juce::Colour (0x40ffffff);
    logo->repaint();
    logo->onClick = [this] (const juce::MouseEvent&) { onLogoClicked(); };

    if (firstPage != nullptr)
        firstPage->addAndMakeVisible (*logo);

    valueBubble = std::make_unique<juce::BubbleMessageComponent> (150);
    valueBubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff000000));
    valueBubble->setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xffffffff));
    valueBubble->setAllowedPlacement (juce::BubbleComponent::above);
    pluginUI->addChildComponent (*valueBubble);

    programCombo = dynamic_cast<QorCustomComboBox*> (findOnPage ("MAIN", "cmb_SelectProgram"));

    if (auto* versionLabel = pluginUI->findLabel ("lbl_VersionInfo"))
        versionLabel->setText (juce::String ("v.") + versionString, juce::dontSendNotification);

    helpHistory.view = dynamic_cast<QorHtmlTextEdit*> (findOnPage ("HELP", "text_Help"));

    if (auto* view = helpHistory.view)
    {
        // Opening the first page also makes it the first history entry, so goBack can never go
        // past it.
        helpHistory.openPage ("help.htm", false);
        view->getTextEditor().setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff000000));
        view->getTextEditor().setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffffff00));
        view->onLinkClicked = [this] (const juce::String& href) { onHelpLinkClicked (href); };
    }

    pluginUI->onValueChanged = [this] (const juce::String& productCode, const juce::String& controlId, double value) {
        controlValueChanged (productCode, controlId, value);
    };

    refreshProgramList();
    updateGlobalSettingControls();
    // Called directly rather than broadcast, so every control shows its parameter before the
    // window first appears.
    actionListenerCallback ("UpdateUI");
}

juce::Component* PluginProjectAudioProcessorEditor::findOnPage (const juce::String& pageName,
                                                                const juce::String& controlId) const
{
    // nullptr when the layout has no tab of that name or the control is not on it.
    if (auto* page = pluginUI->tabs->getTabContentComponentByName (pageName))
        return pluginUI->findComponentByID (controlId, page, 0);

    return nullptr;
}

//==============================================================================
void PluginProjectAudioProcessorEditor::controlValueChanged (const juce::String&, const juce::String& controlId,
                                                             double value)
{
    // Commands and global settings are not parameters, so they are handled first and stop here.
    if (handleCommand (controlId, value))
        return;

    const int row = findParameterIndex (controlId);

    if (row < 0)
        return;

    // The same row indexes both the processor's parameters and kParameterSpecs, so the two lists
    // must stay in the same order.
    auto* parameter = processor.getParameters()[row];

    if (parameter == nullptr)
        return;

    const auto& entry = kParameterSpecs[(size_t) row];
    // Combo boxes report 1-based item IDs. For example, with minValue 0 and maxValue 10, item 4
    // gives v = 3 and a normalised value of 0.3.
    const double v = controlId.startsWith ("cmb") ? value - 1.0 : value;
    const float normalised = ((float) v - entry.minValue) / (entry.maxValue - entry.minValue);

    parameter->setValueNotifyingHost (normalised);
    showValueBubble (controlId, v);
}

bool PluginProjectAudioProcessorEditor::handleCommand (const juce::String& controlId, double value)
{
    // Returns true when the control is a command. Every btn_Help control goes to
    // handleHelpCommand, whatever its suffix.
    if (controlId == "btn_Settings")
        pluginUI->showPanel ("SETTINGS");
    else if (controlId == "btn_OpenDeviceSettings")
        pluginUI->showPanel ("DEVICE SETTINGS");
    else if (controlId == "btn_Settings_close" || controlId == "btn_CloseAudioMidiSettingsPanel")
        pluginUI->tabs->setCurrentTabIndex (0);
    else if (controlId.startsWith ("btn_Help"))
        handleHelpCommand (controlId);
    else if (controlId == "cmb_GlobalTuning")
        processor.setGlobalSetting ("GlobalTuning", settingText (value));
    else if (controlId == "cmb_MidiChannel")
        processor.setGlobalSetting ("MidiChannel", settingText (value));
    else if (controlId == "btn_ReceiveMidiPC")
        processor.setGlobalSetting ("ReceiveMidiPC", settingText (value));
    else if (controlId == "btn_ReceiveMidiCC")
        processor.setGlobalSetting ("ReceiveMidiCC", settingText (value));
    else if (controlId == "btn_Prev")
    {
        const int current = processor.getCurrentProgram();

        if (current - 1 >= 0)
            processor.setCurrentProgram (current - 1);
    }
    else if (controlId == "btn_Next")
    {
        const int current = processor.getCurrentProgram();

        if (current + 1 < processor.getProgramBank().getNumPrograms())
            processor.setCurrentProgram (current + 1);
    }
    else if (controlId == "btn_Write")
        showSaveOverlay();
    else if (controlId == "cmb_SelectProgram")
        processor.setCurrentProgram ((int) value - 1);
    else if (controlId == "cmb_FileMenu")
        handleFileMenu ((int) value);
    else
        return false;

    return true;
}

void PluginProjectAudioProcessorEditor::handleHelpCommand (const juce::String& controlId)
{
    // The suffixes are tested in this order; any other btn_Help control opens the HELP panel.
    if (controlId.endsWith ("close"))
        pluginUI->showPanel ("MAIN");
    else if (controlId.endsWith ("search"))
        showSearchOverlay();
    else if (controlId.endsWith ("next"))
    {
        if (auto* view = helpHistory.view)
            view->findText (view->lastSearch);
    }
    else if (controlId.endsWith ("back"))
        helpHistory.goBack();
    else
        pluginUI->showPanel ("HELP");
}

void PluginProjectAudioProcessorEditor::handleFileMenu (int item)
{
    // The dialog replies later, after this call has returned; the SafePointer turns into null if
    // the editor has been destroyed by then.
    juce::Component::SafePointer<PluginProjectAudioProcessorEditor> safeThis (this);

    switch (item)
    {
        case 1:
            // Item 1 initializes the program with no confirmation, unlike deleting or restoring.
            processor.getProgramBank().initializeProgram();
            break;

        case 2:
            dialog->showDialog (QorDialogWindow::okCancel, "DELETE PROGRAM?",
                                "Are you sure you want to delete the selected Program?", [safeThis] (bool ok) {
                                    if (safeThis != nullptr)
                                        safeThis->onDeleteProgramConfirmed (ok);
                                });
            break;

        case 3:
            dialog->showDialog (QorDialogWindow::okCancel, "RESTORE FACTORY BANK?",
                                "Do you wish to delete all current Programs and restore the Factory Bank?",
                                [safeThis] (bool ok) {
                                    if (safeThis != nullptr)
                                        safeThis->onRestoreFactoryBankConfirmed (ok);
                                });
            break;

        case 10:
            pluginUI->showPanel ("HELP");
            break;

        case 11:
            showAboutScreen();
            break;

        default:
            break;
    }
}

//==============================================================================
MobileStyleTextEditor& PluginProjectAudioProcessorEditor::createOverlay (int maxLength)
{
    // Any earlier overlay is destroyed first, which removes it from pluginUI before the new one is
    // added.
    overlayEditor.reset();
    overlayEditor = std::make_unique<MobileStyleTextEditor> (maxLength, juce::String());
    overlayEditor->setBounds (0, 0, pluginUI->getWidth(), pluginUI->getHeight());
    overlayEditor->setColour (juce::Label::backgroundColourId, kOverlayBackground);
    return *overlayEditor;
}

void PluginProjectAudioProcessorEditor::showSaveOverlay()
{
    auto& overlay = createOverlay (32);
    overlay.setHint ("Keep the same name to overwrite the current Program. Type a different name to create a new Program.");

    juce::Component::SafePointer<PluginProjectAudioProcessorEditor> safeThis (this);
    overlay.onCommit = [safeThis] (const juce::String& name) {
        if (safeThis != nullptr)
            safeThis->onSaveProgramAsEntered (name);
    };

    // The current program's name is filled in, so committing it unchanged overwrites that program,
    // as the hint says.
    overlay.showEditor (true, "Save Program as:", programCombo != nullptr ? programCombo->getText() : juce::String(),
                        480, 36);
    pluginUI->addAndMakeVisible (overlay);
    overlay.toFront (false);
}

void PluginProjectAudioProcessorEditor::showSearchOverlay()
{
    auto* view = helpHistory.view;

    if (view == nullptr)
        return;

    auto& overlay = createOverlay (0);
    overlay.showEditor (true, "Search in this page: ", view->lastSearch, 560, 36);

    juce::Component::SafePointer<PluginProjectAudioProcessorEditor> safeThis (this);
    overlay.onCommit = [safeThis] (const juce::String& text) {
        if (safeThis != nullptr)
            safeThis->onHelpSearchEntered (text);
    };

    pluginUI->addAndMakeVisible (overlay);
    overlay.toFront (false);
}

void PluginProjectAudioProcessorEditor::onSaveProgramAsEntered (const juce::String& name)
{
    // An empty name commits nothing.
    if (name.isEmpty())
        return;

    // saveProgram gives the new program's index, or a negative value on failure. The list is
    // refreshed either way before the error is shown or the program is selected.
    const int index = processor.getProgramBank().saveProgram (name);
    refreshProgramList();

    if (index < 0)
        showBankError();
    else
        processor.setCurrentProgram (index);
}

void PluginProjectAudioProcessorEditor::onDeleteProgramConfirmed (bool ok)
{
    if (! ok)
        return;

    auto& bank = processor.getProgramBank();
    const int current = processor.getCurrentProgram();
    // With no program selected there is nothing to delete, and nothing failed.
    const bool selected = current >= 0 && current < bank.getNumPrograms();
    const bool deleted = selected && bank.deleteProgram (current);
    refreshProgramList();

    if (selected && ! deleted)
        showBankError();
}

void PluginProjectAudioProcessorEditor::onRestoreFactoryBankConfirmed (bool ok)
{
    if (! ok)
        return;

    // After a successful restore the first program is selected.
    const bool restored = processor.getProgramBank().restoreFactoryBank();
    refreshProgramList();

    if (restored)
        processor.setCurrentProgram (0);
    else
        showBankError();
}

void PluginProjectAudioProcessorEditor::showBankError()
{
    dialog->showDialog (QorDialogWindow::error, bankErrorTitle, bankErrorText, nullptr);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::refreshProgramList()
{
    if (programCombo == nullptr)
        return;

    const auto programs = processor.getProgramBank().getPrograms();

    // An empty bank leaves the combo showing its old items.
    if (programs.isEmpty())
        return;

    // The open list is closed before its items are removed under it.
    if (programCombo->isListOpen())
        programCombo->hideList();

    programCombo->clearItems();

    for (int k = 0; k < programs.size(); ++k)
    {
        const auto& program = programs.getReference (k);
        // IDs start at 1 because ComboBox treats ID 0 as no selection, so program k becomes item k
        // + 1.
        programCombo->addItem (program.name, k + 1, program.favorite ? kFavouriteProgram : juce::Colour());
    }

    // clearItems dropped the selection, and the message brought back through
    // actionListenerCallback reselects the current program.
    sendActionMessage ("ProgramChanged");
}

void PluginProjectAudioProcessorEditor::updateGlobalSettingControls()
{
    for (const auto& setting : kGlobalSettingControls)
    {
        const auto text = processor.getGlobalSetting (setting.key, setting.defaultValue);
        // Each stored text is turned into a number for its control; for example, a missing
        // MidiChannel shows as 17.
        pluginUI->setParameterValue (setting.controlId, PluginProjectAudioProcessor::integerValueOf (text));
    }
}

//==============================================================================
void PluginProjectAudioProcessorEditor::pushParameterToControls (int row)
{
    if (row < 0 || row >= kNumParameters)
        return;

    auto* parameter = processor.getParameters()[row];

    if (parameter == nullptr)
        return;

    const auto& entry = kParameterSpecs[(size_t) row];
    // The reverse of controlValueChanged. For example, with minValue 0, maxValue 10 and a
    // parameter value of 0.3, the result is 3, shown by a combo box as item 4.
    double value = entry.minValue + (entry.maxValue - entry.minValue) * parameter->getValue();

    if (entry.id.startsWith ("cmb"))
        value += 1.0;

    pluginUI->setParameterValue (entry.id, value);
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    // Messages arriving while there is no interface are ignored.
    if (pluginUI == nullptr)
        return;

    if (message.startsWith ("UpdateParameter="))
    {
        // The leading decimal digits of the rest; none gives row 0.
        const auto digits = message.substring (16).initialSectionContainingOnly ("0123456789");
        // More than nine digits could overflow int, so such a row becomes -1, which
        // pushParameterToControls ignores.
        pushParameterToControls (digits.length() > 9 ? -1 : digits.getIntValue());
    }
    else if (message == "UpdateUI")
    {
        for (auto* parameter : processor.getParameters())
            pushParameterToControls (parameter->getParameterIndex());
    }
    else if (message == "ProgramChanged")
    {
        if (programCombo == nullptr)
            return;

        const int current = processor.getCurrentProgram();

        if (current >= 0 && current < processor.getProgramBank().getNumPrograms())
        {
            programCombo->setSelectedId (current + 1);
        }
        else
        {
            // A current program outside the bank shows as the text "Empty Program" instead of a
            // selection.
            programCombo->setText ("Empty Program");
        }
    }
    else if (message == "CloseDialog")
    {
        dialog->hideDialog();
    }
}

//==============================================================================
void PluginProjectAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // buildUserInterface registered the editor as a mouse listener on pluginUI and all its
    // descendants, so presses on any control arrive here.
    auto* pressed = e.eventComponent;

    if (pressed == nullptr || pressed == this || pluginUI == nullptr)
        return;

    if (pressed != pluginUI.get() && ! pluginUI->isParentOf (pressed))
        return;

    // The pressed control's bounds are kept so that the value bubble appears over it, including
    // when a later value change shows the bubble.
    lastMouseDownBounds = pressed->getBoundsInParent();

    const int row = findParameterIndex (pressed->getComponentID());

    if (row < 0)
        return;

    const auto& entry = kParameterSpecs[(size_t) row];
    const float x = processor.getParameters()[row]->getValue();
    // The value is not shifted by one for combo boxes here; showValueBubble shows nothing for them
    // anyway.
    showValueBubble (entry.id, entry.minValue + (entry.maxValue - entry.minValue) * x);
}

void PluginProjectAudioProcessorEditor::showValueBubble (const juce::String& controlId, double value)
{
    if (controlId.startsWith ("sld_DB"))
        return;

    juce::String text;

    // Sliders show their 0 to 1 value as a percentage: 0.42 shows as "42%".
    if (controlId.startsWithIgnoreCase ("sld"))
        text = juce::String::formatted ("%d%%", (int) (value * 100.0));

    // The delay time overrides the percentage, mapping 0 to 1 onto 1 to 500 ms: 0.5 shows as
    // "250.5 ms".
    if (controlId == "sld_DelayTime")
        text = juce::String::formatted ("%.1f ms", value * 499.0 + 1.0);

    // Buttons, combo boxes and sld_DB sliders leave the text empty and show no bubble.
    if (text.isEmpty())
        return;

    valueBubbleText = text;

    juce::AttributedString message;
    message.append (text, juce::Font(), juce::Colour (0xffffffff));
    message.setJustification (juce::Justification::left);
    message.setWordWrap (juce::AttributedString::byWord);

    valueBubble->showAt (lastMouseDownBounds, message, bubbleShowMs);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::timerCallback()
{
    if (aboutScreen != nullptr)
    {
        // The frame count stops at creditFrames, so the about screen's animation halts on its last
        // frame.
        aboutScreen->frameCounter = juce::jmin (aboutScreen->frameCounter + 1, QorAnimatedAboutScreen::creditFrames);
        aboutScreen->repaint();
    }

    const float v = processor.getMeterLevelForUi();
    logo->angle = 0.05f * v;
    // Hue follows the meter level, clamped to 0.35 to 1. Brightness is sin(2v) clamped to 0.35 to
    // 0.5, so a silent meter (v = 0) gives hue 0.35 and brightness 0.35.
    logo->colour = juce::Colour::fromHSV (juce::jlimit (0.35f, 1.0f, v), 0.35f,
                                          juce::jlimit (0.35f, 0.5f, std::sin (2.0f * v)), 1.0f);
    logo->repaint();
}

void PluginProjectAudioProcessorEditor::resized()
{
    if (pluginUI == nullptr)
        return;

    // The smaller ratio keeps the whole design visible: a window twice as wide and 1.5 times as
    // tall scales by 1.5.
    const float scale = juce::jmin ((float) getHeight() / (float) designHeight, (float) getWidth() / (float) designWidth);
    pluginUI->setTransform (juce::AffineTransform::scale (scale));
    pluginUI->centreWithSize (pluginUI->getWidth(), pluginUI->getHeight());
}

void PluginProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Fills the margins that the uniform scaling in resized leaves around the interface.
    g.fillAll (juce::Colour (0xff000000));
}

//==============================================================================
void PluginProjectAudioProcessorEditor::showAboutScreen()
{
    // Any earlier about screen is replaced, and the timer drives the frames of the new one from
    // the start.
    aboutScreen.reset();
    aboutScreen = std::make_unique<QorAnimatedAboutScreen>();
    aboutScreen->setBounds (0, 0, pluginUI->getWidth(), pluginUI->getHeight());
    pluginUI->addAndMakeVisible (*aboutScreen);
    aboutScreen->showCredits();
}

void PluginProjectAudioProcessorEditor::onHelpLinkClicked (const juce::String& href)
{
    helpHistory.openPage (href, false);
}

void PluginProjectAudioProcessorEditor::onHelpSearchEntered (const juce::String& text)
{
    if (auto* view = helpHistory.view)
        view->findText (text);
}

void PluginProjectAudioProcessorEditor::onLogoClicked()
{
    showAboutScreen();
}
