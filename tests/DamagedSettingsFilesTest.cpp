// Every damaged, odd or hostile settings file of DamagedSettingsFiles, read in
// process: the processor on each Kestrum.globals, the standalone application's
// settings (with the holder's check of its values) on each Kestrum.settings.
// For each: no crash, no hang, memory within a small multiple of what was read,
// the defaults where the file or a value was refused, and the file kept aside.

#include <gtest/gtest.h>

#include "DamagedSettingsFiles.h"
#include "PeakMemory.h"
#include "TestSupport.h"
#include "core/GuardedFile.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/SettingsFile.h"
#include "core/XmlInputGuard.h"
#include "standalone/StandalonePluginHolder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace kestrum::test;

namespace
{
/** Ends the test process with a message naming the case when it takes longer
    than the deadline: a hang shows as such, not as the run's time-out. */
class HangWatch
{
public:
    HangWatch (const juce::String& what, int seconds)
    {
        watcher = std::thread ([this, name = what.toStdString(), seconds]
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (! finishedOrTimedOut.wait_for (lock, std::chrono::seconds (seconds), [this] { return finished; }))
            {
                std::fprintf (stderr, "HANG: \"%s\" did not finish within %d s\n", name.c_str(), seconds);
                std::fflush (stderr);
                std::_Exit (1);
            }
        });
    }

    ~HangWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        finishedOrTimedOut.notify_one();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finishedOrTimedOut;
    bool finished = false;
    std::thread watcher;
};

constexpr int hangSeconds = 20;

/** What a path names, without following a link: its type and, for a regular
    file, its size and (when within the read limit) its bytes. */
struct PathKind
{
    bool exists = false;
    mode_t type = 0;
    juce::int64 size = 0;
    juce::MemoryBlock bytes;

    static PathKind of (const juce::File& path)
    {
        PathKind kind;
        struct stat info {};

        if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
            return kind;

        kind.exists = true;
        kind.type = info.st_mode & S_IFMT;

        if (S_ISREG (info.st_mode))
        {
            kind.size = (juce::int64) info.st_size;
            GuardedFile::read (path, kind.bytes);
        }

        return kind;
    }

    bool operator== (const PathKind& other) const
    {
        return exists == other.exists && type == other.type && size == other.size && bytes == other.bytes;
    }
};

/** The bytes a reader may take from the path: a regular file within the limit. */
juce::int64 readableBytes (const PathKind& kind)
{
    return kind.type == S_IFREG && kind.size <= GuardedFile::maxFileBytes ? kind.size : 0;
}

/** The most a case may add to the peak memory: a few times what it read,
    and room for what every case allocates anyway. */
juce::int64 memoryBound (const PathKind& kind, juce::int64 room)
{
    return room + 4 * juce::jmax (readableBytes (kind), (juce::int64) GuardedFile::maxFileBytes / 4);
}

void expectKeptAside (const DamagedSettingsFile& c, const juce::File& file, const PathKind& before)
{
    const auto kept = file.getSiblingFile (file.getFileName() + ".unreadable");

    if (c.fault == SettingsFault::valueKept)
    {
        EXPECT_FALSE (kept.exists() || kept.isSymbolicLink()) << "nothing to keep aside";
        return;
    }

    // Moved, or (a refused value) a copy: the same thing as before, byte for byte.
    EXPECT_TRUE (PathKind::of (kept) == before) << "kept as " << kept.getFullPathName();

    // The file is a regular one again, that reads.
    const auto after = PathKind::of (file);
    EXPECT_EQ (after.type, (mode_t) S_IFREG);
    juce::StringPairArray pairs;
    EXPECT_TRUE (SettingsFile::parse (after.bytes.getData(), after.bytes.getSize(), pairs)) << after.bytes.toString().substring (0, 200);
}

bool peakMemoryCanBeMeasured()
{
    return resetPeakMemory();
}

/** One line per case in the test's output: the figures of the run. */
void report (const DamagedSettingsFile& c, double milliseconds, juce::int64 peakGrowth)
{
    std::printf ("  %-52s %8.1f ms  peak %+7.1f MiB\n", c.what, milliseconds, (double) peakGrowth / (1 << 20));
}
} // namespace

TEST (DamagedGlobalSettings, EachStartsTheProcessorWithTheDefaultsAndIsKeptAside)
{
    const auto measurable = peakMemoryCanBeMeasured();
    EXPECT_TRUE (measurable) << "the peak memory cannot be reset here: not checked";
    juce::int64 processorRoom = 0;

    // What a processor takes on a good file, as the room every case is given.
    {
        ScopedTemporaryHome home;
        resetPeakMemory();
        const auto before = residentMemoryBytes();
        PluginProjectAudioProcessor processor;
        processorRoom = peakMemoryBytes() - before;
        std::printf ("  a processor on a good file: peak %+.1f MiB\n", (double) processorRoom / (1 << 20));
    }

    for (const auto& c : damagedGlobalsFiles())
    {
        SCOPED_TRACE (c.what);
        ScopedTemporaryHome home;
        const auto folder = home.getApplicationDataFolder().getChildFile ("Qorvane").getChildFile ("Kestrum");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto file = folder.getChildFile ("Kestrum.globals");
        c.make (file);
        const auto before = PathKind::of (file);

        resetPeakMemory();
        const auto residentBefore = residentMemoryBytes();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<PluginProjectAudioProcessor> processor;
        {
            HangWatch watch (c.what, hangSeconds);
            processor = std::make_unique<PluginProjectAudioProcessor>();
        }
        report (c, juce::Time::getMillisecondCounterHiRes() - started, peakMemoryBytes() - residentBefore);

        if (measurable)
        {
            EXPECT_LE (peakMemoryBytes() - residentBefore, memoryBound (before, processorRoom + (32 << 20)));
        }

        EXPECT_EQ (processor->getMidiChannel(), 17);
        EXPECT_TRUE (processor->getReceiveProgramChange());
        EXPECT_TRUE (processor->getReceiveControlChange());
        EXPECT_EQ (processor->getTuningHz(), c.fault == SettingsFault::valueRefused ? 442.0f : 440.0f);
        EXPECT_EQ (processor->getNumPrograms(), 5) << "the bank beside it is not touched";

        {
            HangWatch watch (c.what, hangSeconds);
            processor->setGlobalSetting ("ReceiveMidiCC", "0");
            processor = nullptr;
        }

        expectKeptAside (c, file, before);
        juce::StringPairArray pairs;
        const auto after = PathKind::of (file);
        ASSERT_TRUE (SettingsFile::parse (after.bytes.getData(), after.bytes.getSize(), pairs));
        EXPECT_EQ (pairs["ReceiveMidiCC"], "0") << "the new file takes the changes";
    }
}

TEST (DamagedStandaloneSettings, EachReadsAsMissingOrWithoutTheRefusedValueAndIsKeptAside)
{
    const auto measurable = peakMemoryCanBeMeasured();
    EXPECT_TRUE (measurable) << "the peak memory cannot be reset here: not checked";

    for (const auto& c : damagedStandaloneSettingsFiles())
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        const auto file = temp.getFolder().getChildFile ("Kestrum.settings");
        c.make (file);
        const auto before = PathKind::of (file);

        resetPeakMemory();
        const auto residentBefore = residentMemoryBytes();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        juce::String keptValue;
        {
            HangWatch watch (c.what, hangSeconds);
            SettingsFile settings (file, -1, &QorStandalone::StandalonePluginHolder::isUsableSetting);

            // What the holder and the window read.
            juce::MemoryBlock state;
            QorStandalone::StandalonePluginHolder::decodeStoredState (settings.getValue ("filterState"), state);
            const auto setup = settings.getXmlValue ("audioSetup");
            EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", true));

            switch (c.fault)
            {
                case SettingsFault::wholeFileRefused:
                    EXPECT_EQ (settings.getAllProperties().size(), 0);
                    EXPECT_EQ (settings.getIntValue ("windowX", -100), -100);
                    break;

                case SettingsFault::valueRefused:
                    EXPECT_FALSE (settings.containsKey (c.key));
                    EXPECT_EQ (settings.getIntValue ("windowX", -100), 123);
                    break;

                case SettingsFault::valueKept:
                    keptValue = settings.getValue (c.key);
                    EXPECT_TRUE (keptValue.isNotEmpty());
                    EXPECT_EQ (settings.getIntValue ("windowX", -100), 123);
                    break;
            }

            EXPECT_EQ (setup, nullptr);
            EXPECT_TRUE (state.isEmpty());

            // Written as at the program's end (JUCE's writer once parsed every value again here).
            settings.setValue ("windowY", 7);
            EXPECT_TRUE (settings.save());
        }
        report (c, juce::Time::getMillisecondCounterHiRes() - started, peakMemoryBytes() - residentBefore);

        if (measurable)
        {
            EXPECT_LE (peakMemoryBytes() - residentBefore, memoryBound (before, 32 << 20));
        }

        expectKeptAside (c, file, before);
        SettingsFile reread (file, -1, &QorStandalone::StandalonePluginHolder::isUsableSetting);
        EXPECT_EQ (reread.getIntValue ("windowY"), 7);

        if (c.fault == SettingsFault::valueKept)
        {
            EXPECT_EQ (reread.getValue (c.key), keptValue) << "written back as it was";
        }
    }
}

TEST (StoredPluginState, OnlyTheBase64FormOfJuceIsDecoded)
{
    juce::MemoryBlock blob (1000);
    for (size_t i = 0; i < blob.getSize(); ++i)
        blob[i] = (char) (i * 13);
    const auto written = blob.toBase64Encoding();

    const struct
    {
        const char* what;
        juce::String text;
        bool decodes;
    } cases[] = {
        { "as MemoryBlock writes it", written, true },
        { "one byte", juce::MemoryBlock ("x", 1).toBase64Encoding(), true },
        { "empty", {}, false },
        { "no size", ".AAAA", false },
        { "no dot", "1000", false },
        { "zero size", "0.", false },
        { "negative size", "-5.AAAAAAAA", false },
        { "signed size", "+6.AAAAAAAA", false },
        { "size with blanks", " 6.AAAAAAAA", false },
        { "size of 2^32 - 1", "4294967295.AAAAAAAA", false },
        { "size of 2^31", "2147483648.AAAAAAAA", false },
        { "size past the text", "2000000000.AAAAAAAA", false },
        { "size below the text", "1000" + written.fromFirstOccurrenceOf ("1000", false, false) + "AAAA", false },
        { "a character outside the alphabet", written.replaceSection (10, 1, "="), false },
        { "a character above ASCII", written.replaceSection (10, 1, juce::String (juce::CharPointer_UTF8 ("\xc3\xa4"))), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock state ("left over", 9);
        EXPECT_EQ (QorStandalone::StandalonePluginHolder::decodeStoredState (c.text, state), c.decodes);
        EXPECT_EQ (QorStandalone::StandalonePluginHolder::isStoredStateText (c.text), c.decodes);

        if (c.decodes)
        {
            juce::MemoryBlock expected;
            ASSERT_TRUE (expected.fromBase64Encoding (c.text));
            EXPECT_EQ (state, expected);
        }
        else
        {
            EXPECT_TRUE (state.isEmpty());
        }
    }
}
