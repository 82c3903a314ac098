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
    never has. */
class StandalonePluginHolder::SettingsComponent : public juce::Component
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

private:
    juce::LookAndFeel_V4 lookAndFeel;
    StandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
} // namespace QorStandalone
