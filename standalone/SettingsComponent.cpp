#include "SettingsComponent.h"

namespace QorStandalone
{
StandalonePluginHolder::SettingsComponent::SettingsComponent (StandalonePluginHolder& pluginHolder,
                                                              juce::AudioDeviceManager& deviceManagerToUse,
                                                              int maxAudioInputChannels,
                                                              int maxAudioOutputChannels)
    : owner (pluginHolder),
      deviceSelector (deviceManagerToUse,
                      0, maxAudioInputChannels,
                      0, maxAudioOutputChannels,
                      true,
                      pluginHolder.processor != nullptr && pluginHolder.processor->producesMidi(),
                      true,
                      false),
      shouldMuteLabel ("Feedback Loop:", "Feedback Loop:"),
      shouldMuteButton ("Mute audio input")
{
    setOpaque (true);

    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff808080));
    setLookAndFeel (&lookAndFeel);

    shouldMuteButton.setClickingTogglesState (true);
    shouldMuteButton.getToggleStateValue().referTo (owner.shouldMuteInput);

    addAndMakeVisible (deviceSelector);

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }
}

StandalonePluginHolder::SettingsComponent::~SettingsComponent()
{
    setLookAndFeel (nullptr);
}

void StandalonePluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    auto r = getLocalBounds();

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        const auto itemHeight = deviceSelector.getItemHeight();
        const auto separatorHeight = itemHeight / 2;

        shouldMuteButton.setBounds (juce::Rectangle<int> (proportionOfWidth (0.35f), separatorHeight,
                                                          proportionOfWidth (0.60f), itemHeight));
        r.removeFromTop (itemHeight + separatorHeight);
    }

    deviceSelector.setBounds (r);
}
} // namespace QorStandalone
