#include "StandaloneFilterApp.h"

#include "core/EmbeddedResources.h"

namespace QorStandalone
{
namespace
{
const char* const kApplicationName = "Kestrum";
const char* const kApplicationVersion = "1.0.0";

/** The embedded program icon, at a size a window manager takes as a window icon. */
juce::Image windowIcon()
{
    int size = 0;
    const auto* data = getEmbeddedResource ("icon1024_png", size);

    if (data == nullptr)
        return {};

    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return image.isValid() ? image.rescaled (128, 128, juce::Graphics::highResamplingQuality) : image;
}
} // namespace

StandaloneFilterApp::StandaloneFilterApp()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    // JUCE keeps the screen saver suspended while this is false. Without a
    // display there is no screen saver to suspend.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        juce::Desktop::setScreenSaverEnabled (false);
}

juce::File StandaloneFilterApp::getSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (kApplicationName)
        .getChildFile (juce::String (kApplicationName) + ".settings");
}

SettingsFile& StandaloneFilterApp::getUserSettings()
{
    if (userSettings == nullptr)
        userSettings = std::make_unique<SettingsFile> (getSettingsFile(), millisecondsBeforeSaving,
                                                       &StandalonePluginHolder::isUsableSetting);

    return *userSettings;
}

const juce::String StandaloneFilterApp::getApplicationName()
{
    return kApplicationName;
}

const juce::String StandaloneFilterApp::getApplicationVersion()
{
    return kApplicationVersion;
}

bool StandaloneFilterApp::moreThanOneInstanceAllowed()
{
    return true;
}

StandaloneFilterWindow* StandaloneFilterApp::createWindow()
{
    juce::Array<StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({ 0, 2 });

    return new StandaloneFilterWindow (getApplicationName(),
                                       juce::LookAndFeel::getDefaultLookAndFeel().findColour (
                                           juce::ResizableWindow::backgroundColourId),
                                       &getUserSettings(),
                                       {},
                                       channels);
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    quitSignals.install();

    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);

    // Decoding and scaling the 1024-pixel icon takes a noticeable part of the
    // start-up; the window is shown first and gets its icon right after.
    juce::MessageManager::callAsync ([safeWindow = juce::Component::SafePointer<StandaloneFilterWindow> (mainWindow.get())]
    {
        if (safeWindow != nullptr)
            safeWindow->setIcon (windowIcon());
    });
}

void StandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;
    if (userSettings != nullptr)
        userSettings->saveIfNeeded();
    quitSignals.remove();

    // The suspension ends with the process anyway. Lifting it here, while the
    // X connection still exists, keeps JUCE's Desktop destructor (which lifts
    // it too) from reopening the window system after it was shut down.
    juce::Desktop::setScreenSaverEnabled (true);
}

void StandaloneFilterApp::anotherInstanceStarted (const juce::String&)
{
}

void StandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}
} // namespace QorStandalone
