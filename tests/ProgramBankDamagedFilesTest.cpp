// Damaged, odd and hostile bank files and backups, as a careless user, a full
// disk or an attacker leaves them in the settings folder. Each case starts the
// instrument's processor in a process of its own (so a hang is caught by a
// deadline and the peak memory is that case's alone), stores a program as the
// editor does, and starts and stores again; afterwards every program that was
// in a readable bank or backup is still in a file of the folder, and every file
// the bank could not read is kept, unchanged, under a name of its own.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "ChildExit.h"
#include "TestSupport.h"
#include "core/GuardedFile.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/ProgramBank.h"
#include "core/SettingsFolder.h"
#include "core/XmlInputGuard.h"

#include <functional>
#include <iostream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using kestrum::test::bytesOf;
using kestrum::test::operator+;
using kestrum::test::ScopedTemporaryHome;

namespace
{
const char* const bankName = "Kestrum.programs";
const char* const backupName = "Kestrum.programs.bak";
const char* const keptName = "Kestrum.programs.unreadable";
const char* const keptBackupName = "Kestrum.programs.bak.unreadable";

/** The peak memory of one start, load and store of any bank the reader takes
    (the largest file, the most elements) in a fresh process, whose own share
    (code, the sound chain) is about 30 MB. */
constexpr long maxPeakKilobytes = 320 * 1024;

/** A bank as the program writes it, one program per name, each with a value. */
juce::MemoryBlock bankOf (const juce::StringArray& names, const juce::String& rootTag = "Kestrum")
{
    juce::XmlElement root (rootTag);

    for (int i = 0; i < names.size(); ++i)
    {
        auto* program = root.createNewChildElement ("Program");
        program->setAttribute ("ID", i);
        program->setAttribute ("Name", names[i]);
        program->setAttribute ("Description", juce::String());
        program->setAttribute ("Favorite", 0);
        program->setAttribute ("ProgramChange", -1);
        auto* parameter = program->createNewChildElement ("Parameter");
        parameter->setAttribute ("ID", "sld_Volume");
        parameter->setAttribute ("Name", "Volume");
        parameter->setAttribute ("Value", 0.25 + 0.125 * i);
    }

    juce::MemoryOutputStream out;
    root.writeTo (out, juce::XmlElement::TextFormat());
    return out.getMemoryBlock();
}

/** The bytes with the first occurrence of `from` replaced by `to`. */
juce::MemoryBlock replaced (const juce::MemoryBlock& block, const std::string& from, const std::string& to)
{
    auto text = block.toString().toStdString();
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;

    if (at != std::string::npos)
        text.replace (at, from.size(), to);

    return juce::MemoryBlock (text.data(), text.size());
}

const juce::StringArray userPrograms { juce::String ("My organ"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 bass")) };
const juce::StringArray backupPrograms { "Backup organ", "Backup bass" };
const juce::StringArray factoryPrograms { "Kestrum in the house", "Kestrum fire", "The believer", "Go fuzzy", "Have fun with drawbars!" };

juce::MemoryBlock userBank() { return bankOf (userPrograms); }

juce::MemoryBlock truncated (const juce::MemoryBlock& block)
{
    return juce::MemoryBlock (block.getData(), block.getSize() / 2);
}

/** Writes bytes in pieces, so a large file never sits whole in this process. */
void writeRepeated (const juce::File& file, const juce::String& head, const juce::String& unit, int count, const juce::String& tail)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    out << head;
    const auto chunk = juce::String::repeatedString (unit, 4096);

    for (int written = 0; written < count; written += 4096)
        out << (count - written >= 4096 ? chunk : juce::String::repeatedString (unit, count - written));

    out << tail;
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& block)
{
    file.deleteFile();
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_TRUE (block.isEmpty() || file.replaceWithData (block.getData(), block.getSize()));
}

void symlinkTo (const char* target, const juce::File& file)
{
    ASSERT_EQ (::symlink (target, file.getFullPathName().toRawUTF8()), 0);
}

void sparse (const juce::File& file, juce::int64 size)
{
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
}

/** What stood at a path before the start: its inode, type and size (kept by
    a move), its bytes when it is a regular file within the size limit, and the
    program names when those bytes read as a bank. */
struct Original
{
    bool present = false;
    ino_t inode = 0;
    mode_t type = 0;
    off_t size = 0;
    bool regular = false;
    juce::MemoryBlock content;
    juce::StringArray programNames;
};

Original describe (const juce::File& file)
{
    Original original;
    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return original;

    original.present = true;
    original.inode = info.st_ino;
    original.type = info.st_mode & S_IFMT;
    original.size = info.st_size;
    original.regular = S_ISREG (info.st_mode) && info.st_size <= GuardedFile::maxFileBytes;

    if (original.regular && GuardedFile::read (file, original.content) == GuardedFile::ReadResult::ok)
        if (const auto root = XmlInputGuard::parse (original.content.getData(), original.content.getSize()))
            if (root->getTagName().equalsIgnoreCase ("Kestrum"))
                for (auto* program : root->getChildWithTagNameIterator ("Program"))
                    original.programNames.add (program->getStringAttribute ("Name"));

    return original;
}

/** The names of the entries of the folder, the global settings left out. */
juce::StringArray entriesOf (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        if (entry.getFile().getFileName() != "Kestrum.globals" && entry.getFile().getFileName() != "Kestrum.programs.lock")
            names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

/** Where this original is now: the name of a regular file with its bytes, or
    (for anything else, which is only ever moved) of an entry with its inode,
    type and size; empty when none. */
juce::String whereIs (const Original& original, const juce::File& folder)
{
    for (const auto& name : entriesOf (folder))
    {
        const auto file = folder.getChildFile (name);

        if (original.regular)
        {
            juce::MemoryBlock content;

            if (GuardedFile::read (file, content) == GuardedFile::ReadResult::ok && content == original.content)
                return name;
        }
        else
        {
            struct stat info {};

            if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && info.st_ino == original.inode
                && (info.st_mode & S_IFMT) == original.type && info.st_size == original.size)
                return name;
        }
    }

    return {};
}

/** Every program name found in a file of the folder that reads as a bank. */
juce::StringArray programsInTheFolder (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& name : entriesOf (folder))
        if (const auto root = XmlInputGuard::parseFile (folder.getChildFile (name)))
            if (root->getTagName().equalsIgnoreCase ("Kestrum"))
                for (auto* program : root->getChildWithTagNameIterator ("Program"))
                    names.addIfNotAlreadyThere (program->getStringAttribute ("Name"));

    return names;
}

/** One run of the child test below in a process of its own. */
struct ChildRun
{
    bool finished = false;
    bool exitedCleanly = false;
    long peakKilobytes = 0;
    juce::StringArray programsAfterStart;
    int storeResult = -2;
    juce::String log;
};

/** Runs the start-and-store test in a new process of this test program, with
    the home this process has, and waits for it to end (a generous deadline
    catches a hang: the process is then killed). */
ChildRun startAndStoreInAProcessOfItsOwn (const juce::File& home)
{
    ChildRun run;
    const auto logFile = home.getChildFile ("child.log");
    const auto resultFile = home.getChildFile ("result.txt");
    resultFile.deleteFile();

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    std::string filter = "--gtest_filter=ProgramBankDamagedFiles.DISABLED_StartAndStoreInAProcessOfItsOwn";
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    std::string path = executable.toStdString();
    char* const argv[] = { path.data(), filter.data(), alsoDisabled.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return run;

    int status = 0;
    run.finished = ChildExit (pid).waitFor (3 * 60 * 1000, &status);

    if (! run.finished)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    run.exitedCleanly = run.finished && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    run.log = logFile.loadFileAsString();

    juce::StringArray lines;
    lines.addLines (resultFile.loadFileAsString());

    for (const auto& line : lines)
    {
        if (line.startsWith ("program "))
            run.programsAfterStart.add (line.fromFirstOccurrenceOf ("program ", false, false));
        else if (line.startsWith ("store "))
            run.storeResult = line.fromFirstOccurrenceOf ("store ", false, false).getIntValue();
        else if (line.startsWith ("peak "))
            run.peakKilobytes = (long) line.fromFirstOccurrenceOf ("peak ", false, false).getLargeIntValue();
    }

    return run;
}

enum class StartsFrom
{
    theBank,
    theBackup,
    theFactoryBank,
    nothing
};

struct DamagedCase
{
    const char* what;
    std::function<void (const juce::File& bank)> makeBank;
    std::function<void (const juce::File& backup)> makeBackup;
    StartsFrom startsFrom;
    const char* bankKeptAs;   // where the bank file's content is after a start and a store ("" for in place)
    const char* backupKeptAs; // the same for the backup
    bool storeFails = false;
};

void noFile (const juce::File&) {}
void goodBackup (const juce::File& f) { writeBytes (f, bankOf (backupPrograms)); }
void unreadableBackup (const juce::File& f) { writeBytes (f, truncated (bankOf ({ "Old kept program" }))); }
} // namespace

//==============================================================================
// The child: the processor starts (making its bank and loading program 0),
// then the editor's store. What it saw goes to result.txt in the home folder.
TEST (ProgramBankDamagedFiles, DISABLED_StartAndStoreInAProcessOfItsOwn)
{
    PluginProjectAudioProcessor processor;
    auto& bank = processor.getProgramBank();

    juce::String result;

    for (const auto& program : bank.getPrograms())
        result << "program " << program.name << "\n";

    result << "store " << bank.saveProgram ("Stored") << "\n";

    // The peak of this process image alone (its rusage also counts the
    // process it was started from).
    juce::StringArray status;
    status.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : status)
        if (line.startsWith ("VmHWM:"))
            result << "peak " << line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() << "\n";

    ASSERT_TRUE (juce::File (juce::String (std::getenv ("HOME"))).getChildFile ("result.txt").replaceWithText (result));
}

TEST (ProgramBankDamagedFiles, NoStartOrStoreLosesAProgramHangsOrTakesUnboundedMemory)
{
    const auto deepInProgram = juce::String::repeatedString ("<a>", XmlInputGuard::maxDepth - 1) + juce::String::repeatedString ("</a>", XmlInputGuard::maxDepth - 1);
    // The program writes every character past ASCII as a reference; an editor
    // set to Latin-1 writes the byte.
    const auto latin1Name = replaced (userBank(), "Caf&#233;", "Caf\xe9");
    const auto deepBank = replaced (userBank(), "<Parameter ID=\"sld_Volume\"", (deepInProgram + "<Parameter ID=\"sld_Volume\"").toStdString());
    const auto foreign = bankOf (userPrograms, "Other");

    // Through the reader's limits: one program with a million children reads,
    // more markup than the reader takes does not.
    const auto parameterChildren = [] (int count)
    {
        return [count] (const juce::File& f)
        {
            writeRepeated (f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kestrum>\r\n  <Program ID=\"0\" Name=\"Big\">\r\n",
                           "<Parameter/>", count, "\r\n  </Program>\r\n</Kestrum>\r\n");
        };
    };

    const auto file = [] (juce::MemoryBlock b) { return [b] (const juce::File& f) { writeBytes (f, b); }; };
    const auto text = [] (const char* t) { return [t] (const juce::File& f) { writeBytes (f, bytesOf (t)); }; };

    const std::vector<DamagedCase> cases {
        // Lost programs, as found.
        { "truncated bank, good backup", file (truncated (userBank())), goodBackup, StartsFrom::theBackup, keptName, "" },
        { "Latin-1 byte in a program name, good backup", file (latin1Name), goodBackup, StartsFrom::theBackup, keptName, "" },
        { "Latin-1 byte in a program name, no backup", file (latin1Name), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "element nested 17 deep in a program, good backup", file (deepBank), goodBackup, StartsFrom::theBackup, keptName, "" },
        { "element nested 17 deep in a program, no backup", file (deepBank), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "both bank and backup unreadable", file (truncated (userBank())), unreadableBackup, StartsFrom::theFactoryBank, keptName, keptBackupName },
        { "no bank, good backup", noFile, goodBackup, StartsFrom::theBackup, "", "" },
        { "no bank, unreadable backup", noFile, unreadableBackup, StartsFrom::theFactoryBank, "", keptBackupName },

        // Hangs and crashes, as found.
        { "FIFO, good backup", [] (auto& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, goodBackup, StartsFrom::theBackup, keptName, "" },
        { "FIFO, no backup", [] (auto& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "link to /dev/zero", [] (auto& f) { symlinkTo ("/dev/zero", f); }, goodBackup, StartsFrom::theBackup, keptName, "" },
        { "link to /dev/urandom", [] (auto& f) { symlinkTo ("/dev/urandom", f); }, noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "FIFO as the backup", file (userBank()), [] (auto& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, StartsFrom::theBank, backupName, keptBackupName },
        { "sparse 3 GiB bank", [] (auto& f) { sparse (f, (juce::int64) 3 << 30); }, goodBackup, StartsFrom::theBackup, keptName, "" },
        { "sparse 64 GiB bank", [] (auto& f) { sparse (f, (juce::int64) 64 << 30); }, noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "one byte past the size limit", [] (auto& f) { sparse (f, GuardedFile::maxFileBytes + 1); }, goodBackup, StartsFrom::theBackup, keptName, "" },
        // Its written form (each child on a line of its own) would be larger
        // than the reader takes: the store writes nothing and says so.
        { "1M Parameter children", parameterChildren (1000000), goodBackup, StartsFrom::theBank, bankName, "", true },
        { "more markup than the reader takes", parameterChildren (XmlInputGuard::maxMarkup), goodBackup, StartsFrom::theBackup, keptName, "" },

        // A readable file whose root is not the bank: copied to the backup at the
        // start when that holds no bank (and kept aside from there by the store),
        // kept aside at once when it does.
        { "foreign root, no backup", file (foreign), noFile, StartsFrom::theFactoryBank, keptBackupName, "" },
        { "foreign root, good backup", file (foreign), goodBackup, StartsFrom::theBackup, keptName, "" },

        // Texts that crashed or hung JUCE's reader, and other unreadable files.
        { "not XML", text ("this is no bank at all <<<"), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "empty file", file ({}), goodBackup, StartsFrom::theBackup, keptName, "" },
        { "recursive entity", text ("<?xml version=\"1.0\"?><!DOCTYPE Kestrum [<!ENTITY a \"&a;\">]><Kestrum><Program ID=\"0\" Name=\"&a;\"/></Kestrum>"), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "entity expansion", text ("<!DOCTYPE Kestrum [<!ENTITY a \"<Kestrum><Program/></Kestrum>\">]><Kestrum>&a;</Kestrum>"), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "very deep nesting", file (bytesOf ("<Kestrum>" + juce::String::repeatedString ("<Program>", 100000))), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "stray quote before deep nesting", file (bytesOf ("<Kestrum><Program \"" + juce::String::repeatedString ("<b>", 10000))), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "processing instruction after text", text ("<Kestrum><?x?>x</Kestrum>"), noFile, StartsFrom::theFactoryBank, keptName, "" },
        { "cut inside a UTF-8 sequence", file (bytesOf ("<Kestrum>") + juce::MemoryBlock ("\xc5", 1)), noFile, StartsFrom::theFactoryBank, keptName, "" },

        // A folder is never moved: nothing is loaded or stored, nothing is lost.
        { "folder where the bank belongs", [] (auto& f) { ASSERT_TRUE (f.getChildFile ("mine").create().wasOk()); }, goodBackup, StartsFrom::nothing, bankName, backupName, true },

        // And the ordinary starts.
        { "first start", noFile, noFile, StartsFrom::theFactoryBank, "", "" },
        { "readable bank and backup", file (userBank()), goodBackup, StartsFrom::theBank, backupName, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedTemporaryHome home;
        const auto folder = getSettingsFolder();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        c.makeBank (folder.getChildFile (bankName));
        c.makeBackup (folder.getChildFile (backupName));

        const auto bankBefore = describe (folder.getChildFile (bankName));
        const auto backupBefore = describe (folder.getChildFile (backupName));

        juce::StringArray expected;

        switch (c.startsFrom)
        {
            case StartsFrom::theBank: expected = bankBefore.programNames; break;
            case StartsFrom::theBackup: expected = backupBefore.programNames; break;
            case StartsFrom::theFactoryBank: expected = factoryPrograms; break;
            case StartsFrom::nothing: break;
        }

        const auto first = startAndStoreInAProcessOfItsOwn (home.getHome());
        ASSERT_TRUE (first.finished) << "no hang";
        ASSERT_TRUE (first.exitedCleanly) << first.log;
        EXPECT_LE (first.peakKilobytes, maxPeakKilobytes);
        EXPECT_EQ (first.programsAfterStart, expected);
        EXPECT_EQ (first.storeResult, c.storeFails ? -1 : expected.size());

        // Every program of a readable bank, and of a backup the start took,
        // is in a bank of the folder; every file that could not be read is
        // kept where it belongs, unchanged.
        auto programs = expected;
        programs.addArray (bankBefore.programNames);
        const auto inTheFolder = programsInTheFolder (folder);

        for (const auto& name : programs)
            EXPECT_TRUE (inTheFolder.contains (name)) << name;

        if (bankBefore.present)
        {
            EXPECT_EQ (whereIs (bankBefore, folder), juce::String (*c.bankKeptAs != 0 ? c.bankKeptAs : bankName))
                << entriesOf (folder).joinIntoString (", ");
        }

        if (backupBefore.present && *c.backupKeptAs != 0)
        {
            EXPECT_EQ (whereIs (backupBefore, folder), juce::String (c.backupKeptAs)) << entriesOf (folder).joinIntoString (", ");
        }

        // The next start loads the stored program and keeps nothing more aside.
        const auto entriesAfterFirst = entriesOf (folder);
        const auto second = startAndStoreInAProcessOfItsOwn (home.getHome());
        ASSERT_TRUE (second.exitedCleanly) << second.log;
        EXPECT_LE (second.peakKilobytes, maxPeakKilobytes);
        EXPECT_EQ (entriesOf (folder).joinIntoString (", "), entriesAfterFirst.joinIntoString (", "));

        if (! c.storeFails)
            expected.add ("Stored");

        EXPECT_EQ (second.programsAfterStart, expected);

        std::cout << "[          ] " << c.what << ": peak " << first.peakKilobytes / 1024 << " MB, then "
                  << second.peakKilobytes / 1024 << " MB; " << entriesOf (folder).joinIntoString (", ") << std::endl;
    }
}
