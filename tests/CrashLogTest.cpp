/*
 * Tests the crash log in four ways. It checks the exact text createCrashLogText builds from a
 * stack, a system name and a time. It checks what writeCrashLog puts into the settings folder of a
 * temporary home: the line endings, the shape of the time stamp, and that an earlier log is
 * replaced. It checks that a folder that cannot be made leaves no log. In forked children, it
 * checks that only the standalone wrapper type installs a handler that writes the log.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "TestSupport.h"
#include "core/CrashLog.h"
#include "core/SettingsFolder.h"

#include <csignal>
#include <sys/resource.h>

namespace
{
// Splits on LF alone, so callers turn CR LF into LF first; for example "a\nb" gives "a" and "b".
juce::StringArray linesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    return lines;
}
} // namespace

TEST (CrashLog, TextHoldsTimeSystemAndStack)
{
    // juce::Time counts months from zero, so the 11 here is the December that the expected text
    // shows; the last argument makes the time local.
    const juce::Time time (2022, 11, 3, 17, 5, 9, 0, true);
    EXPECT_EQ (createCrashLogText ("frame 0\r\nframe 1", "Linux", time),
               "Stack trace recorded on 3 Dec 2022 17:05:09\nOperating system: Linux\n\nframe 0\r\nframe 1\n\n");
}

TEST (CrashLog, TheHandlerWritesTheLogIntoTheSettingsFolder)
{
    kestrum::test::ScopedTemporaryHome home;
    const auto logFile = home.getApplicationDataFolder().getChildFile ("Qorvane/Kestrum/CrashLog.txt");
    EXPECT_EQ (getCrashLogFile(), logFile);
    ASSERT_FALSE (logFile.getParentDirectory().exists());

    writeCrashLog (nullptr);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (logFile.loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_FALSE (text.startsWith ("\xef\xbb\xbf")) << "no byte-order mark";
    // Every CR LF pair is removed first, so any CR or LF that is left stands alone, and
    // indexOfAnyOf finds it.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";
    EXPECT_TRUE (text.endsWith ("\r\n\r\n"));
    EXPECT_FALSE (text.endsWith ("\r\n\r\n\r\n")) << "two line breaks after the last frame";

    // The CR LF pairs become LF so that linesOf can split the text.
    const auto lines = linesOf (text.replace ("\r\n", "\n"));
    ASSERT_GE (lines.size(), 4);
    EXPECT_TRUE (lines[0].startsWith ("Stack trace recorded on "));

    // The local time as "3 Dec 2022 17:05:09".
    const auto stamp = juce::StringArray::fromTokens (lines[0].fromFirstOccurrenceOf (" on ", false, false), " ", "");
    ASSERT_EQ (stamp.size(), 4);
    // The day is written without a leading zero.
    EXPECT_TRUE (stamp[0].containsOnly ("0123456789") && ! stamp[0].startsWith ("0"));
    EXPECT_TRUE (juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" }).contains (stamp[1]));
    EXPECT_EQ (stamp[2], juce::String (juce::Time::getCurrentTime().getYear()));
    const auto clock = juce::StringArray::fromTokens (stamp[3], ":", "");
    ASSERT_EQ (clock.size(), 3);
    // The hour is below 24 and, when it has two digits, carries no leading zero; minutes and
    // seconds are always two digits.
    EXPECT_TRUE (clock[0].getIntValue() < 24 && (clock[0].length() == 1 || ! clock[0].startsWith ("0")));
    EXPECT_EQ (clock[1].length(), 2);
    EXPECT_EQ (clock[2].length(), 2);

    EXPECT_EQ (lines[1], "Operating system: " + juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (lines[2], "");
    EXPECT_TRUE (lines[3].isNotEmpty()) << "the stack trace starts on the fourth line";
    // Four of the lines are the stamp, the system, the blank line and the first frame's line, so
    // the rest bounds the frame count.
    EXPECT_LE (lines.size() - 4, 128) << "at most 128 frames";

    // A second crash replaces the first crash's log.
    logFile.replaceWithText ("first crash");
    writeCrashLog (nullptr);
    EXPECT_TRUE (logFile.loadFileAsString().startsWith ("Stack trace recorded on "));
}

TEST (CrashLog, AFolderThatCannotBeWrittenLeavesNoLog)
{
    kestrum::test::ScopedTemporaryHome home;
    // The maker's folder is taken by a file.
    const auto blocked = home.getApplicationDataFolder().getChildFile ("Qorvane");
    // A plain file stands where the folder should be, so the log's folder cannot be created.
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));

    writeCrashLog (nullptr);

    EXPECT_FALSE (getCrashLogFile().exists());
    // The handler neither removes nor overwrites what is in its way.
    EXPECT_EQ (blocked.loadFileAsString(), "not a folder");
}

// Crashes in a forked child: the standalone application's handler writes the log
// and JUCE ends the process; the plug-in installs nothing, so the signal's
// default action ends it and no log appears.
TEST (CrashLog, OnlyTheStandaloneApplicationInstallsTheHandler)
{
    ::testing::FLAGS_gtest_death_test_style = "fast";

    const struct
    {
        juce::AudioProcessor::WrapperType wrapperType;
        bool installs;
    } cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, true },
        { juce::AudioProcessor::wrapperType_VST3, false },
        { juce::AudioProcessor::wrapperType_Undefined, false },
    };

    for (const auto& c : cases)
    {
        // The trace shows the wrapper type as a number, so a failure names its case.
        SCOPED_TRACE ((int) c.wrapperType);
        kestrum::test::ScopedTemporaryHome home;

        // Runs only in the child that EXPECT_EXIT forks; the parent sees only how that child
        // ended.
        const auto crash = [&c]
        {
            // A zero core limit keeps the SIGSEGV from writing a core dump in the child.
            rlimit noCore {};
            setrlimit (RLIMIT_CORE, &noCore);

            // Exit code 3 marks an install result that differs from the case. A normal exit
            // matches neither expected signal, so the check fails.
            if (installCrashHandlerFor (c.wrapperType) != c.installs)
                std::_Exit (3);

            std::raise (SIGSEGV);
            // Reached only if raise returns, which again matches neither signal.
            std::_Exit (4);
        };

        // With a handler installed, the child ends by SIGKILL after writing the log; without one,
        // the default action of SIGSEGV ends it.
        EXPECT_EXIT (crash(), ::testing::KilledBySignal (c.installs ? SIGKILL : SIGSEGV), "");

        // Checked in the parent after the child has ended; the child wrote into the same temporary
        // home.
        EXPECT_EQ (getCrashLogFile().existsAsFile(), c.installs);
        if (c.installs)
        {
            EXPECT_TRUE (getCrashLogFile().loadFileAsString().startsWith ("Stack trace recorded on "));
        }
    }
}
