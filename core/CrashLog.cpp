/*
 * Writes a crash report for the standalone application. installCrashHandlerFor registers
 * writeCrashLog with JUCE only for the standalone wrapper. At a crash, writeCrashLog gathers the
 * stack, the operating system's name and the current time, formats them with createCrashLogText,
 * and replaces the log file in the settings folder.
 */
#include "CrashLog.h"

#include "core/CrashStack.h"
#include "core/SettingsFolder.h"

juce::File getCrashLogFile()
{
    return getSettingsFolder().getChildFile ("CrashLog.txt");
}

juce::String createCrashLogText (const juce::String& stackTrace, const juce::String& operatingSystemName, juce::Time time)
{
    juce::String text;
    text << "Stack trace recorded on " << time.toString (true, true, true, true) << "\n"
         << "Operating system: " << operatingSystemName << "\n\n"
         << stackTrace << "\n\n";
    return text;
}

void writeCrashLog (void* platformData)
{
    const auto logFile = getCrashLogFile();

    const auto stackTrace = describeCrashStack (platformData);
    const auto operatingSystemName = juce::SystemStats::getOperatingSystemName();
    const auto now = juce::Time::getCurrentTime();

    const auto text = createCrashLogText (stackTrace.trimEnd(), operatingSystemName, now);

    // When the file cannot be created, nothing is written; replaceWithText turns the text's "\n"
    // line ends into "\r\n".
    if (logFile.create().wasOk())
        logFile.replaceWithText (text, false, false, "\r\n");
}

bool installCrashHandlerFor (juce::AudioProcessor::WrapperType wrapperType)
{
    if (wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return false;

    juce::SystemStats::setApplicationCrashHandler (writeCrashLog);
    return true;
}
