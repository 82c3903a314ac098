#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include "editor/HtmlHistory.h"

class PluginProjectAudioProcessor;
class PluginUI;
class QorCustomComboBox;
class QorDialogWindow;
class CQorLogo;
class MobileStyleTextEditor;
class QorAnimatedAboutScreen;

/** The instrument's editor, in the plug-in's host view and in the standalone window.

    It builds its pages from the embedded layout through PluginUI and keeps every
    control in step with the processor's 33 parameters: a user change is set on the
    parameter (which posts "UpdateParameter=<row>" back), and each message from the
    processor moves the controls of that id without a report. Ids that are not
    parameters are its commands: pages, global settings, the program box and its
    buttons, the File menu and the manual's buttons. It owns the PluginUI, the message
    dialog, the text-entry overlay, the logo, the about screen and the value bubble.

    The processor makes a new editor in createEditor and keeps only the newest as the
    listener of its action messages; the editor removes itself again when deleted, so
    messages still queued for it are dropped. Its own broadcaster posts "ProgramChanged"
    to itself. Everything runs on the message thread; the editor takes no lock and
    calls the processor and its bank directly.
*/
class PluginProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::Timer,
                                          public juce::ActionListener,
                                          public juce::ActionBroadcaster
{
public:
    explicit PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& processorToEdit);
    ~PluginProjectAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void actionListenerCallback (const juce::String& message) override;

    /** Builds every child from the embedded layout; the constructor calls it once. */
    void buildUserInterface();

    /** The receiver of PluginUI::onValueChanged: a command id, or a parameter id whose
        control the user changed (combo values are 1-based). Other ids are ignored. */
    void controlValueChanged (const juce::String& productCode, const juce::String& controlId, double value);

    /** Shows the value of a control above the control pressed last, for one second. */
    void showValueBubble (const juce::String& controlId, double value);

    /** Refills the program box from the bank and posts "ProgramChanged" to itself. */
    void refreshProgramList();

    /** Pushes the four stored global settings into their controls. */
    void updateGlobalSettingControls();

    /** Opens a new about screen over everything. */
    void showAboutScreen();

    void onSaveProgramAsEntered (const juce::String& name);
    void onDeleteProgramConfirmed (bool ok);
    void onRestoreFactoryBankConfirmed (bool ok);
    void onHelpLinkClicked (const juce::String& href);
    void onHelpSearchEntered (const juce::String& text);
    void onLogoClicked();

    static constexpr int designWidth = 1024;
    static constexpr int designHeight = 512;
    static constexpr int timerIntervalMs = 33;
    static constexpr int bubbleShowMs = 1000;

    PluginUI* getPluginUI() const noexcept { return pluginUI.get(); }
    QorCustomComboBox* getProgramCombo() const noexcept { return programCombo; }
    MobileStyleTextEditor* getOverlayEditor() const noexcept { return overlayEditor.get(); }
    QorDialogWindow& getDialog() const noexcept { return *dialog; }
    CQorLogo& getLogo() const noexcept { return *logo; }
    QorAnimatedAboutScreen* getAboutScreen() const noexcept { return aboutScreen.get(); }
    juce::BubbleMessageComponent& getValueBubble() const noexcept { return *valueBubble; }
    const juce::String& getValueBubbleText() const noexcept { return valueBubbleText; }
    juce::Rectangle<int> getLastMouseDownBounds() const noexcept { return lastMouseDownBounds; }
    HtmlHistory& getHelpHistory() noexcept { return helpHistory; }

    /** The texts of the error dialog shown when the bank file could not be written. */
    static constexpr const char* bankErrorTitle = "ERROR!";
    static constexpr const char* bankErrorText = "There was an error trying to save the Program Bank file.";

private:
    /** The command part of controlValueChanged; false when the id is no command. */
    bool handleCommand (const juce::String& controlId, double value);
    void handleFileMenu (int item);
    void handleHelpCommand (const juce::String& controlId);
    void showSaveOverlay();
    void showSearchOverlay();
    void showBankError();
    /** A fresh full-area text-entry overlay on top of the PluginUI, replacing the last. */
    MobileStyleTextEditor& createOverlay (int maxLength);
    /** The processor parameter of row `row` as its control's value. */
    void pushParameterToControls (int row);
    juce::Component* findOnPage (const juce::String& pageName, const juce::String& controlId) const;

    PluginProjectAudioProcessor& processor;
    std::unique_ptr<PluginUI> pluginUI;
    QorCustomComboBox* programCombo = nullptr;
    std::unique_ptr<MobileStyleTextEditor> overlayEditor;
    std::unique_ptr<QorDialogWindow> dialog;
    std::unique_ptr<CQorLogo> logo;
    std::unique_ptr<QorAnimatedAboutScreen> aboutScreen;
    std::unique_ptr<juce::BubbleMessageComponent> valueBubble;
    juce::String valueBubbleText;
    juce::Rectangle<int> lastMouseDownBounds;
    HtmlHistory helpHistory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessorEditor)
};
