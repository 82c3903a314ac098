/*
 * Builds the device-settings panel around JUCE's device selector. The constructor ties the
 * optional mute toggle to the holder's shouldMuteInput value and starts a half-second timer. On
 * each tick the panel asks the device manager whether a device is open, and only when that answer
 * changes does it show or hide the warning line and lay the panel out again. resized stacks its
 * rows from the top: the mute row if the holder reports a feedback loop, then the warning line,
 * then the selector in the rest.
 */
#include "SettingsComponent.h"

namespace QorStandalone
{
// The MIDI input options are always shown, but the MIDI output selector appears only when a
// processor exists and produces MIDI; channels are listed as stereo pairs.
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
      shouldMuteButton ("Mute audio input"),
      deviceManager (deviceManagerToUse),
      noDeviceLabel ("noDevice", noDeviceText)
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
    // The toggle and the holder then share one value, so clicking writes the holder's mute state
    // directly.
    shouldMuteButton.getToggleStateValue().referTo (owner.shouldMuteInput);

    addAndMakeVisible (deviceSelector);
    // Added hidden; updateNoDeviceNote decides whether it shows.
    addChildComponent (noDeviceLabel);
    noDeviceLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff8040));
    updateNoDeviceNote();
    startTimer (500);

    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }
}

StandalonePluginHolder::SettingsComponent::~SettingsComponent()
{
    // Detaches the panel's own look-and-feel before that member is destroyed, since JUCE expects a
    // LookAndFeel not to be deleted while a component still uses it.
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

        // With an item height of 24 on a 600-pixel panel, the button sits at x 210, y 12 and is
        // 360 by 24, and the selector starts 36 pixels lower.
        shouldMuteButton.setBounds (juce::Rectangle<int> (proportionOfWidth (0.35f), separatorHeight,
                                                          proportionOfWidth (0.60f), itemHeight));
        r.removeFromTop (itemHeight + separatorHeight);
    }

    if (noDeviceLabel.isVisible())
    {
        // Above the selector, in the column of its controls (the one the line speaks
        // of), which the panel's own labels and anything its holder lays over the top
        // left corner (the DEVICE SETTINGS page's CLOSE button) leave free.
        const auto itemHeight = deviceSelector.getItemHeight();
        // The strip is one and a half items high, so 36 pixels for an item height of 24, and it is
        // taken from below any mute row.
        noDeviceLabel.setBounds (r.removeFromTop (itemHeight + itemHeight / 2)
                                     .withX (proportionOfWidth (0.35f))
                                     .withWidth (proportionOfWidth (0.60f)));
    }

    deviceSelector.setBounds (r);
}

void StandalonePluginHolder::SettingsComponent::timerCallback()
{
    updateNoDeviceNote();
}

void StandalonePluginHolder::SettingsComponent::updateNoDeviceNote()
{
    const bool noDevice = deviceManager.getCurrentAudioDevice() == nullptr;

    // Acting only on a change keeps the timer from laying the panel out every half second.
    if (noDevice != noDeviceLabel.isVisible())
    {
        noDeviceLabel.setVisible (noDevice);
        // Showing or hiding the line moves the selector's top edge, so the layout must be redone.
        resized();
    }
}
} // namespace QorStandalone
