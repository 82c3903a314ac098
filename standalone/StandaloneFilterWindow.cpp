/*
 * Builds the standalone program's main window and its content, and tears them down. The
 * constructor creates the plug-in holder first, then the content, which builds the editor from the
 * holder's processor, then places the window from the stored "windowX" and "windowY". The
 * destructor saves the position and undoes this in reverse, content before holder, because the
 * content's destructor reaches the processor through the holder. MainContentComponent sizes itself
 * to the editor plus the warning strip while it is shown, and sizes itself again whenever the
 * editor resizes or the shared mute value changes.
 */
#include "StandaloneFilterWindow.h"

namespace QorStandalone
{
StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title,
                                                juce::Colour backgroundColour,
                                                juce::PropertySet* settingsToUse,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::Array<PluginInOuts>& constrainToConfiguration)
    : DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (false);
    // Sets the same buttons again; the false argument puts them on the right of the title bar, not
    // the left.
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    // From here on getInstance finds the holder: the window is on the desktop,
    // so an editor that asks for a settings panel while it is built gets one.
    pluginHolder = std::make_unique<StandalonePluginHolder> (settingsToUse, preferredDefaultDeviceName,
                                                             constrainToConfiguration);

    // The content reads the processor through pluginHolder, so the holder must already exist; true
    // lets the window take the content's size.
    setContentOwned (new MainContentComponent (*this), true);

    // With no settings, or with a coordinate that was never stored, unknownPosition stays and
    // initialBounds centres the window.
    int storedX = unknownPosition, storedY = unknownPosition;

    if (auto* props = pluginHolder->settings)
    {
        storedX = props->getIntValue ("windowX", unknownPosition);
        storedY = props->getIntValue ("windowY", unknownPosition);
    }

    // getWidth and getHeight are already the size taken from the content in setContentOwned.
    setBoundsConstrained (initialBounds (storedX, storedY, getWidth(), getHeight()));

    // The window is resizable only when the editor is; false picks border resizing over a corner
    // resizer.
    if (auto* processor = getAudioProcessor())
        if (auto* editor = processor->getActiveEditor())
            setResizable (editor->isResizable(), false);
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    // The position is written first, so the next run opens where this one closed.
    if (auto* props = pluginHolder->settings)
    {
        props->setValue ("windowX", getX());
        props->setValue ("windowY", getY());
    }

    // The player releases the processor before the editor and processor go, so the audio thread
    // stops calling into them.
    pluginHolder->stopPlaying();
    // The content must go before the holder: its destructor calls editorBeingDeleted on the
    // processor the holder owns.
    clearContentComponent();
    // Deleting the holder deletes the processor, then saves the device setup and unhooks the
    // device callbacks.
    pluginHolder = nullptr;
}

juce::Rectangle<int> StandaloneFilterWindow::initialBounds (int storedX, int storedY, int width, int height)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (storedX != unknownPosition && storedY != unknownPosition)
    {
        // Example: a display whose user area spans x 0 to 1920, width 800 and storedX 1500 give
        // jlimit (0, 1120, 1500) = 1120. The jmax keeps the upper bound at or above the lower one
        // when the window is wider than the area, which pins the left edge to the area.
        if (const auto* display = displays.getDisplayForRect ({ storedX, storedY, width, height }))
        {
            const auto area = display->userArea;
            return { juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - width), storedX),
                     juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - height), storedY),
                     width,
                     height };
        }

        // No display contains the rectangle, so the stored place is kept as it is.
        return { storedX, storedY, width, height };
    }

    if (const auto* primary = displays.getPrimaryDisplay())
        return juce::Rectangle<int> (width, height).withCentre (primary->userArea.getCentre());

    // With no display at all the window opens at the origin.
    return { 0, 0, width, height };
}

void StandaloneFilterWindow::resized()
{
    DocumentWindow::resized();
}

void StandaloneFilterWindow::closeButtonPressed()
{
    // Only the processor state is saved here; the position and the device setup are saved when the
    // window and the holder are destroyed.
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

//==============================================================================
StandaloneFilterWindow::MainContentComponent::MainContentComponent (StandaloneFilterWindow& filterWindow)
    : owner (filterWindow),
      notification (this)
{
    auto* processor = owner.getAudioProcessor();

    // A processor without an editor of its own gets JUCE's generic parameter editor;
    // createEditorIfNeeded hands back the active editor if one exists.
    if (processor != nullptr)
        editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded()
                                             : new juce::GenericAudioProcessorEditor (*processor));

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        // Sizes the content to the editor now; later editor resizes arrive through the listener.
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());
    }

    // Added hidden; inputMutedChanged decides whether it shows.
    addChildComponent (notification);

    // Only a processor with both inputs and outputs follows the mute value; for any other the
    // strip never shows.
    if (owner.pluginHolder->getProcessorHasPotentialFeedbackLoop())
    {
        inputMutedValue.referTo (owner.pluginHolder->getMuteInputValue());
        inputMutedValue.addListener (this);
        shouldShowNotification = inputMutedValue.getValue();
    }

    // Runs even when nothing is muted, so the window's resize limits include its frame from the
    // start.
    inputMutedChanged (shouldShowNotification);
}

StandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    if (editor != nullptr)
    {
        // The listener is removed first, so deleting the editor cannot call back into this
        // half-destroyed component.
        editor->removeComponentListener (this);

        if (auto* processor = owner.getAudioProcessor())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }
}

void StandaloneFilterWindow::MainContentComponent::resized()
{
    auto r = getLocalBounds();

    if (shouldShowNotification)
        notification.setBounds (r.removeFromTop (juce::jmin (NotificationArea::height, r.getHeight())));

    if (editor != nullptr)
    {
        // The editor may carry a transform, so its position is mapped into untransformed
        // coordinates. Example: with a scale of 2, a top-left of (0, 30) becomes (0, 15), which
        // the transform places back at (0, 30).
        const auto newPos = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
        editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (newPos).toNearestInt());
    }
}

void StandaloneFilterWindow::MainContentComponent::inputMutedChanged (bool newInputMutedValue)
{
    shouldShowNotification = newInputMutedValue;
    notification.setVisible (shouldShowNotification);

    if (editor == nullptr)
        return;

    const auto extraHeight = shouldShowNotification ? NotificationArea::height : 0;

    // The editor's limits are widened by the window border and by the strip, and never fall below
    // 10. Example: a minimum height of 200, a border of 0 and the strip give 230.
    if (auto* constrainer = editor->getConstrainer())
    {
        const auto border = owner.getContentComponentBorder();
        const auto extraWidth = border.getLeftAndRight();
        const auto extraFrameHeight = border.getTopAndBottom() + extraHeight;

        owner.setResizeLimits (juce::jmax (10, constrainer->getMinimumWidth() + extraWidth),
                               juce::jmax (10, constrainer->getMinimumHeight() + extraFrameHeight),
                               constrainer->getMaximumWidth() + extraWidth,
                               constrainer->getMaximumHeight() + extraFrameHeight);
    }

    const auto rect = getSizeToContainEditor();
    setSize (rect.getWidth(), rect.getHeight() + extraHeight);
    // Called directly because setSize does nothing when the size is unchanged, yet the strip still
    // has to be laid out.
    resized();
}

juce::Rectangle<int> StandaloneFilterWindow::MainContentComponent::getSizeToContainEditor() const
{
    if (editor != nullptr)
        return getLocalArea (editor.get(), editor->getLocalBounds());

    return {};
}

void StandaloneFilterWindow::MainContentComponent::valueChanged (juce::Value& value)
{
    inputMutedChanged (value.getValue());
}

void StandaloneFilterWindow::MainContentComponent::buttonClicked (juce::Button*)
{
    // The strip's "Settings..." button opens the audio settings dialog.
    owner.pluginHolder->showAudioSettingsDialog();
}

void StandaloneFilterWindow::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    const auto rect = getSizeToContainEditor();
    // The window follows this size change, so an editor resize resizes the window.
    setSize (rect.getWidth(), rect.getHeight() + (shouldShowNotification ? NotificationArea::height : 0));
}

//==============================================================================
StandaloneFilterWindow::MainContentComponent::NotificationArea::NotificationArea (juce::Button::Listener* settingsButtonListener)
    : notificationLabel ("notification", "Audio input is muted to avoid feedback loop"),
      settingsButton ("Settings...")
{
    // paint fills every pixel, so nothing behind the strip needs painting.
    setOpaque (true);
    notificationLabel.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    settingsButton.addListener (settingsButtonListener);

    addAndMakeVisible (notificationLabel);
    addAndMakeVisible (settingsButton);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    auto r = getLocalBounds();

    g.setColour (juce::Colour (0xffb8860b));
    // A 1-pixel line along the bottom edge; the rest of the strip is filled with the other colour.
    g.fillRect (r.removeFromBottom (1));

    g.setColour (juce::Colour (0xfffafad2));
    g.fillRect (r);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::resized()
{
    auto r = getLocalBounds().reduced (5);

    // Inside a 5-pixel margin the button takes up to 70 pixels on the right, and the label takes
    // the rest.
    settingsButton.setBounds (r.removeFromRight (juce::jmin (70, r.getWidth())));
    notificationLabel.setBounds (r);
}
} // namespace QorStandalone
