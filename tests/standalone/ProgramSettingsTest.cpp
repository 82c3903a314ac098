// The built Kestrum program on each damaged settings file of
// DamagedSettingsFiles (its own Kestrum.settings and the processor's
// Kestrum.globals), on the X display of the test run and without an audio
// device: it starts and shows its window within bounded memory, ends on
// SIGTERM well inside a generous deadline, has kept the damaged file aside
// and has written a new one. And a quit on a nearly full disk leaves the
// previous settings file whole.

#include <gtest/gtest.h>

#include "DamagedSettingsFiles.h"
#include "PeakMemory.h"
#include "ScopedSmallFileSystem.h"
#include "TestSupport.h"
#include "core/GuardedFile.h"
#include "core/SettingsFile.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

extern char** environ;

using namespace kestrum::test;

namespace
{
/** The longest a start may take before the window shows (a busy machine is
    slow, but a hang never ends), and the longest a quit may take. */
constexpr int windowDeadlineSeconds = 120;
constexpr int quitDeadlineSeconds = 60;

/** Far above what the program takes (30 to 40 MiB with its window shown) and
    far below what the damaged files once cost (1.5 GB and more). */
constexpr juce::int64 memoryBoundBytes = (juce::int64) 256 << 20;

/** The built program, started with the given home folder, with no audio
    server to find, its output in a log file. Killed if it still runs at the end. */
class RunningProgram
{
public:
    RunningProgram (const juce::File& home, const juce::File& logFile)
    {
        std::vector<std::string> environment;

        const auto isReplaced = [] (const std::string& entry)
        {
            for (const auto* name : { "HOME=", "XDG_CONFIG_HOME=", "JACK_DEFAULT_SERVER=", "JACK_NO_START_SERVER=" })
                if (entry.rfind (name, 0) == 0)
                    return true;
            return false;
        };

        for (char** entry = environ; *entry != nullptr; ++entry)
            if (! isReplaced (*entry))
                environment.push_back (*entry);

        environment.push_back ("HOME=" + home.getFullPathName().toStdString());
        environment.push_back ("JACK_DEFAULT_SERVER=kestrum-no-server-" + std::to_string (getpid()));
        environment.push_back ("JACK_NO_START_SERVER=1");

        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        std::string path = KESTRUM_PROGRAM;
        char* argv[] = { path.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        running = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningProgram()
    {
        if (isRunning())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
    }

    bool isRunning()
    {
        if (running && ::waitpid (pid, &status, WNOHANG) == pid)
            running = false;

        return running;
    }

    /** Waits for a visible window of this process. */
    bool waitForWindow()
    {
        const auto end = juce::Time::getMillisecondCounter() + windowDeadlineSeconds * 1000u;

        while (isRunning() && juce::Time::getMillisecondCounter() < end)
        {
            // Window ids only: what xdotool says on its error output is no window.
            juce::ChildProcess search;

            if (search.start (juce::StringArray { "xdotool", "search", "--onlyvisible", "--pid", juce::String (pid) },
                              juce::ChildProcess::wantStdOut))
            {
                const auto found = search.readAllProcessOutput().trim();

                if (found.isNotEmpty() && found.containsOnly ("0123456789\n"))
                    return true;
            }

            juce::Thread::sleep (100);
        }

        return false;
    }

    juce::int64 peakMemory() const { return peakMemoryBytes (juce::String (pid)); }

    /** Where the process is, for a message when it does not end. */
    juce::String describeState() const
    {
        const auto lines = juce::StringArray::fromLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString());
        juce::String text;

        for (const auto& line : lines)
            if (line.startsWith ("State") || line.startsWith ("Sig") || line.startsWith ("VmHWM"))
                text << line << "\n";

        return text + "wchan: " + juce::File ("/proc/" + juce::String (pid) + "/wchan").loadFileAsString();
    }

    /** SIGTERM, then waits for the end; true when it ended in time with status 0. */
    bool endWithSigterm()
    {
        ::kill (pid, SIGTERM);
        const auto end = juce::Time::getMillisecondCounter() + quitDeadlineSeconds * 1000u;

        while (isRunning() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);

        return ! isRunning() && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

private:
    pid_t pid = 0;
    bool running = false;
    int status = 0;
};

/** A file of a home folder where the program keeps it. */
juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/Kestrum/Kestrum.settings");
}

juce::File globalsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/Qorvane/Kestrum/Kestrum.globals");
}

/** The keys and values of a settings file; empty when it does not read (the
    file may still be the damaged one: it is read as the program reads it). */
juce::StringPairArray readSettings (const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::StringPairArray pairs;

    if (GuardedFile::read (file, bytes) == GuardedFile::ReadResult::ok)
        SettingsFile::parse (bytes.getData(), bytes.getSize(), pairs);

    return pairs;
}

bool reads (const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::StringPairArray pairs;
    return GuardedFile::read (file, bytes) == GuardedFile::ReadResult::ok
           && SettingsFile::parse (bytes.getData(), bytes.getSize(), pairs);
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";
    }

    void expectCleanLog (const juce::File& log)
    {
        const auto text = log.loadFileAsString();
        EXPECT_FALSE (text.contains ("JUCE Assertion failure")) << text;
    }
};

//==============================================================================
enum class Which
{
    globals,
    settings
};

struct CaseName
{
    Which which;
    std::string what;
};

void PrintTo (const CaseName& name, std::ostream* out)
{
    *out << (name.which == Which::globals ? "Kestrum.globals: " : "Kestrum.settings: ") << name.what;
}

std::vector<CaseName> caseNames()
{
    std::vector<CaseName> names;
    for (const auto& c : damagedGlobalsFiles())
        names.push_back ({ Which::globals, c.what });
    for (const auto& c : damagedStandaloneSettingsFiles())
        names.push_back ({ Which::settings, c.what });
    return names;
}

std::string testNameOf (const ::testing::TestParamInfo<CaseName>& info)
{
    std::string name = info.param.which == Which::globals ? "Globals_" : "Settings_";
    bool upper = true;

    for (const auto c : info.param.what)
    {
        if (std::isalnum ((unsigned char) c))
        {
            name += upper ? (char) std::toupper ((unsigned char) c) : c;
            upper = false;
        }
        else
        {
            upper = true;
        }
    }

    return name;
}

class ProgramOnDamagedSettings : public ProgramTest,
                                 public ::testing::WithParamInterface<CaseName>
{
};

TEST_P (ProgramOnDamagedSettings, StartsQuitsOnSigtermAndKeepsTheFileAside)
{
    const auto cases = GetParam().which == Which::globals ? damagedGlobalsFiles() : damagedStandaloneSettingsFiles();
    const auto found = std::find_if (cases.begin(), cases.end(), [this] (const auto& c) { return GetParam().what == c.what; });
    ASSERT_NE (found, cases.end());
    const auto& c = *found;

    TemporaryFolder temp;
    const auto home = temp.getFolder().getChildFile ("home");
    const auto file = GetParam().which == Which::globals ? globalsFileIn (home) : settingsFileIn (home);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    c.make (file);

    const auto log = temp.getFolder().getChildFile ("program.log");
    RunningProgram program (home, log);
    ASSERT_TRUE (program.waitForWindow()) << "no window (xdotool looks for it); the program "
                                          << (program.isRunning() ? "still runs" : "ended") << "\n" << log.loadFileAsString();

    const auto peak = program.peakMemory();
    EXPECT_GT (peak, 0);
    EXPECT_LE (peak, memoryBoundBytes);
    std::printf ("  peak memory of the program: %.1f MiB\n", (double) peak / (1 << 20));

    const auto stateBeforeQuit = program.describeState();
    EXPECT_TRUE (program.endWithSigterm()) << "did not end by itself within " << quitDeadlineSeconds << " s of SIGTERM\n"
                                           << "before SIGTERM:\n" << stateBeforeQuit << "\nafter:\n" << program.describeState()
                                           << "\n" << log.loadFileAsString();
    expectCleanLog (log);

    const auto kept = file.getSiblingFile (file.getFileName() + ".unreadable");
    EXPECT_EQ (kept.exists() || kept.isSymbolicLink(), c.fault != SettingsFault::valueKept);

    // The program wrote fresh files as it ended.
    const auto settings = readSettings (settingsFileIn (home));
    for (const auto* key : { "audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY" })
        EXPECT_TRUE (settings.containsKey (key)) << key;

    if (GetParam().which == Which::globals)
    {
        EXPECT_TRUE (reads (globalsFileIn (home)));
    }
    else if (c.fault == SettingsFault::valueKept)
    {
        EXPECT_TRUE (settings.containsKey (c.key)) << "an odd value is kept";
    }
    else if (c.fault == SettingsFault::valueRefused)
    {
        EXPECT_TRUE (readSettings (kept).containsKey (c.key)) << "the kept copy still holds it";
    }
}

INSTANTIATE_TEST_SUITE_P (EachCase, ProgramOnDamagedSettings, ::testing::ValuesIn (caseNames()), testNameOf);

//==============================================================================
TEST_F (ProgramTest, AQuitOnANearlyFullDiskLeavesThePreviousSettingsFileWhole)
{
    ScopedSmallFileSystem disk (16 * 1024);

    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";

    // Settings as an earlier run left them, with a note of other hands that
    // the program keeps: about 30 KB, and the next save is as large.
    const auto home = disk.getFolder().getChildFile ("home");
    const auto file = settingsFileIn (home);
    {
        juce::MemoryBlock state (7000);
        juce::Random random (7);
        random.fillBitsRandomly (state.getData(), state.getSize());

        SettingsFile previous (file, -1);
        previous.setValue ("audioSetup", juce::String());
        previous.setValue ("shouldMuteInput", true);
        previous.setValue ("filterState", state.toBase64Encoding());
        previous.setValue ("windowX", 100);
        previous.setValue ("windowY", 100);
        previous.setValue ("notes", juce::String::repeatedString ("a note ", 3000));
        ASSERT_TRUE (previous.save());
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    ASSERT_GT (before.getSize(), 25000u);

    const auto log = disk.getFolder().getChildFile ("program.log");
    RunningProgram program (home, log);
    ASSERT_TRUE (program.waitForWindow()) << log.loadFileAsString();

    // The quit saves a new state (the one the program holds differs): there
    // is room for a part of the file only.
    disk.leaveFreeBytes (8192);
    EXPECT_TRUE (program.endWithSigterm());
    expectCleanLog (log);

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the previous file is whole";
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left beside it";
}
} // namespace
