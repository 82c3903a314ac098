#pragma once

#include "core/SettingsFile.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/SystemQuitSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace QorStandalone
{
/** The application object of the standalone program Kestrum. JUCE's program
    entry creates it; it names the settings file ("Kestrum.settings" in the
    folder "Kestrum" of the user's application-data folder), keeps the screen
    saver off for the whole run, creates the main window (0 inputs, 2 outputs)
    and ends the program so that the processor's state is saved first.

    Message thread only. It owns the main window and the settings (a
    SettingsFile, which reads and writes the file in juce::PropertiesFile's XML
    form, but guarded); the window only borrows the settings. A quit asked for by the system, including
    SIGTERM and SIGINT on Linux (see SystemQuitSignals), takes the
    systemRequestedQuit road; the window's close button takes its own. */
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    StandaloneFilterApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** A new main window for the settings; the caller owns it. */
    virtual StandaloneFilterWindow* createWindow();

    /** The application's settings file: "Kestrum.settings" in the folder
        "Kestrum" of the user's application-data folder. */
    static juce::File getSettingsFile();

    /** The delay between a change of the settings and their save. */
    static constexpr int millisecondsBeforeSaving = 3000;

    /** The application's settings, read from the file on first use. */
    SettingsFile& getUserSettings();

    /** The main window; null before initialise and after shutdown. */
    StandaloneFilterWindow* getMainWindow() const noexcept { return mainWindow.get(); }

protected:
    std::unique_ptr<SettingsFile> userSettings;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;

private:
    SystemQuitSignals quitSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterApp)
};
} // namespace QorStandalone
