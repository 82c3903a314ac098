#pragma once

#include "standalone/StandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace QorStandalone
{
/** The standalone application's one desktop window. It owns the plug-in holder
    (and through it the processor and the audio device), shows the processor's
    editor as its content, keeps its position in the settings ("windowX",
    "windowY") and ends the program when it is closed.

    Message thread only. Owned by StandaloneFilterApp. Birth order: window on the
    desktop, holder (processor, device, restored state), content and editor,
    position. Death order: position saved, playback detached, content and editor
    deleted, holder deleted (processor, then device settings, then device). */
class StandaloneFilterWindow : public juce::DocumentWindow
{
public:
    using PluginInOuts = StandalonePluginHolder::PluginInOuts;

    /** settingsToUse is not owned and may be null. */
    StandaloneFilterWindow (const juce::String& title,
                            juce::Colour backgroundColour,
                            juce::PropertySet* settingsToUse,
                            const juce::String& preferredDefaultDeviceName,
                            const juce::Array<PluginInOuts>& constrainToConfiguration);
    ~StandaloneFilterWindow() override;

    void resized() override;
    /** Saves "filterState" and asks the application to quit; open dialogs are not asked. */
    void closeButtonPressed() override;

    virtual StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    juce::AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->processor.get(); }

    /** The value written as "windowX" or "windowY" when no position is known. */
    static constexpr int unknownPosition = -100;

    /** Where a window of the given size opens: centred on the main display when
        either stored coordinate is unknownPosition, else at the stored place,
        moved as little as needed to lie within the user area of the display it
        is on (a position from a screen that is gone stays reachable). */
    static juce::Rectangle<int> initialBounds (int storedX, int storedY, int width, int height);

    class MainContentComponent;

    std::unique_ptr<StandalonePluginHolder> pluginHolder;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterWindow)
};

/** The window's content: the processor's editor, and above it, only while the
    audio input of a processor with inputs is muted, a 30-pixel warning strip.
    Its size follows the editor's. Owned by the window; it owns the editor and
    tells the processor when the editor goes. */
class StandaloneFilterWindow::MainContentComponent : public juce::Component,
                                                     private juce::Value::Listener,
                                                     private juce::Button::Listener,
                                                     private juce::ComponentListener
{
public:
    explicit MainContentComponent (StandaloneFilterWindow& filterWindow);
    ~MainContentComponent() override;

    void resized() override;

    void inputMutedChanged (bool newInputMutedValue);
    juce::Rectangle<int> getSizeToContainEditor() const;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    bool isNotificationShown() const noexcept { return shouldShowNotification; }

    /** The strip that says the audio input is muted, with a "Settings..." button. */
    class NotificationArea : public juce::Component
    {
    public:
        static constexpr int height = 30;

        explicit NotificationArea (juce::Button::Listener* settingsButtonListener);

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::Label notificationLabel;
        juce::TextButton settingsButton;
    };

private:
    void valueChanged (juce::Value& value) override;
    void buttonClicked (juce::Button* button) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    StandaloneFilterWindow& owner;
    NotificationArea notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMutedValue;
    bool shouldShowNotification = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
} // namespace QorStandalone
