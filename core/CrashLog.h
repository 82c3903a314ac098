#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The crash handler of the standalone application: replaces "CrashLog.txt" in
    the settings folder with the time, the operating system's name and the call
    stack (describeCrashStack). JUCE calls it with its platform data: on Linux
    JUCE's handler is a signal handler and passes the signal number, which the
    stack ignores, and the process is killed after the handler returns; on
    Windows it is the unhandled exception's EXCEPTION_POINTERS, from whose
    context the crashed thread's stack is walked, and the process ends after the
    handler returns. A folder or file that cannot be written leaves no log. */
void writeCrashLog (void* platformData);

/** The log's text: "Stack trace recorded on " + the local time (day, short month,
    year, 24-hour time with seconds), a line break, "Operating system: " + the
    name, a blank line, the stack trace and two line breaks. Lines are separated
    by "\n"; the file gets "\r\n". */
juce::String createCrashLogText (const juce::String& stackTrace, const juce::String& operatingSystemName, juce::Time time);

/** The crash log's file: "CrashLog.txt" in the settings folder. */
juce::File getCrashLogFile();

/** Installs writeCrashLog as JUCE's application crash handler when the processor
    runs inside the standalone application; a plug-in leaves the host's crash
    handling alone. Returns true when the handler was installed. */
bool installCrashHandlerFor (juce::AudioProcessor::WrapperType wrapperType);
