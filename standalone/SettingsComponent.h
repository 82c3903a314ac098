#pragma once

#include "standalone/StandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QorStandalone
{
/** The device-settings panel: JUCE's device selector for the holder's device
    manager (output device, stereo output pairs, rate and block size shown
    directly, MIDI inputs), with a look-and-feel of its own whose backgrounds are
    black, so a page that shows the panel can recolour it without touching the
    rest of the program.

    Message thread only. Its creator owns it (the editor's DEVICE SETTINGS page,
    or the dialog of StandalonePluginHolder::showAudioSettingsDialog); the holder
    outlives every panel. The feedback-loop toggle appears only when the holder
    has audio inputs and outputs, which the program's 0-in/2-out configuration
    never has.

    While no audio device is open (no sound card, no JACK server, or a device
    that failed), a line above the selector says so, in the column of the
    selector's controls (the DEVICE SETTINGS page lays its CLOSE button over the
    panel's top left corner); a half-second timer keeps it current, whichever
    road opened or closed the device. */
class StandalonePluginHolder::SettingsComponent : public juce::Component,
                                                  private juce::Timer
{
public:
    SettingsComponent (StandalonePluginHolder& pluginHolder,
                       juce::AudioDeviceManager& deviceManagerToUse,
                       int maxAudioInputChannels,
                       int maxAudioOutputChannels);
    ~SettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioDeviceSelectorComponent& getDeviceSelector() noexcept { return deviceSelector; }
    bool isNoDeviceNoteShown() const noexcept { return noDeviceLabel.isVisible(); }
    /** Shows or hides the no-device line for the device manager's current state. */
    void updateNoDeviceNote();

    /** The line shown while no audio device is open. */
    static constexpr const char* noDeviceText = "No audio device is open: Kestrum is silent until one is chosen below.";

private:
    void timerCallback() override;

    juce::LookAndFeel_V4 lookAndFeel;
    StandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;
    juce::AudioDeviceManager& deviceManager;
    juce::Label noDeviceLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
} // namespace QorStandalone
