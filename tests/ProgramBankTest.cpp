/*
 * Exercises ProgramBank through a BankTestProcessor, each instance working in a temporary settings
 * folder where it keeps a bank file, a .bak backup and a .programs.lock file. Helpers at the top
 * build bank texts, parse files and pick programs or parameter values out of the XML. The fixtures
 * pair a folder with a processor whose start() creates the bank, which on a first start writes the
 * embedded factory bank. The tests then run loads, stores, deletes, renames and factory restores,
 * and compare file bytes, backups and the program list before and after. They repeat this under
 * file size limits, a nearly full file system, exhausted descriptors, unreadable or foreign files,
 * and several instances or threads sharing one folder.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "BankTestProcessor.h"
#include "ScopedNoFreeFileDescriptors.h"
#include "ScopedSmallFileSystem.h"
#include "TestSupport.h"
#include "core/EmbeddedResources.h"
#include "core/ProgramBank.h"
#include "core/SettingsFolder.h"
#include "core/SharedFileLock.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using kestrum::test::BankTestProcessor;
using kestrum::test::bytesOf;
using kestrum::test::TemporaryFolder;

namespace
{
// Copies the embedded factory bank into a block so tests can compare a file byte for byte with it.
// A negative size from the lookup is clamped to 0, which gives an empty block instead of a huge
// size_t length.
juce::MemoryBlock factoryBytes()
{
    int size = 0;
    const auto* data = getEmbeddedResource ("FactoryBank_xml", size);
    return juce::MemoryBlock (data, (size_t) juce::jmax (0, size));
}

// Returns null when the file is missing or is not well-formed XML, which several tests assert to
// tell readable banks from unreadable ones.
std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    return juce::parseXML (file);
}

/** A bank file text with the given Program elements. */
juce::String bankText (const juce::String& programs, const juce::String& rootTag = "Kestrum")
{
    // Builds the XML header, a blank line and the root element, all with CRLF line ends. The
    // programs text is inserted exactly as given, so callers add their own indentation and line
    // ends. With no programs the result is just the header and an empty root element, the form an
    // empty bank takes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + rootTag + ">\r\n" + programs + "</" + rootTag + ">\r\n";
}

// Collects the ID attribute of each direct child in document order, so that the element order of
// two programs can be compared. A child without an ID contributes an empty string.
juce::StringArray childIds (const juce::XmlElement& element)
{
    juce::StringArray ids;
    for (auto* child : element.getChildIterator())
        ids.add (child->getStringAttribute ("ID"));
    return ids;
}

// Lists attribute names in their stored order. Tests use this to check both which attributes a
// written element has and the order in which they were written.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}

// Compares the ID text with the decimal form of id, so a padded text such as "07" does not match
// 7. Returns the first match, or null when there is none.
juce::XmlElement* programWithId (const juce::XmlElement& root, int id)
{
    for (auto* child : root.getChildIterator())
        if (child->getStringAttribute ("ID") == juce::String (id))
            return child;
    return nullptr;
}

// Returns the raw Value text of the first child whose ID matches, whatever its tag. The "(none)"
// marker tells a missing entry apart from an empty value.
juce::String valueIn (const juce::XmlElement& program, const juce::String& parameterId)
{
    for (auto* child : program.getChildIterator())
        if (child->getStringAttribute ("ID") == parameterId)
            return child->getStringAttribute ("Value");
    return "(none)";
}

/** Limits the size of every file this process writes, so writes past the limit
    fail as they would on a full disk (also when running as root). */
class ScopedFileSizeLimit
{
public:
    // Saves the current RLIMIT_FSIZE and lowers only its soft limit, keeping the hard limit so the
    // destructor can raise it back. SIGXFSZ is set to ignored because exceeding the limit
    // otherwise raises that signal, which terminates the process by default. With the signal
    // ignored, the write fails with EFBIG instead.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    // Restores the size limit before the signal handler, so no write can exceed the lowered limit
    // once SIGXFSZ is back at its previous disposition.
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    // The limits in force when the object was made, restored on destruction.
    rlimit previous {};
    // The SIGXFSZ disposition that std::signal returned, put back by the destructor.
    void (*previousHandler) (int) = nullptr;
};

/** A processor and its bank in a temporary settings folder. */
struct Instance
{
    // Only records the folder; the bank does not exist until start() is called.
    explicit Instance (const juce::File& folderToUse) : folder (folderToUse) {}

    // Delegates to the processor, which creates the bank over this folder and returns it. Each
    // test calls it once per instance and then reaches the bank through the returned reference or
    // through processor.getBank().
    ProgramBank& start() { return processor.createBank (folder); }

    // The expected bank and backup paths are built independently of ProgramBank, so tests can
    // check the files it writes against names of their own.
    juce::File bankFile() const { return folder.getChildFile ("Kestrum.programs"); }
    juce::File backupFile() const { return folder.getChildFile ("Kestrum.programs.bak"); }

    juce::File folder;
    BankTestProcessor processor;
};

// Each test gets a fresh temporary folder with one instance in it. Members are initialised in
// declaration order, so temp exists before instance takes its folder, and instance exists before
// processor refers into it.
class ProgramBankTest : public ::testing::Test
{
protected:
    TemporaryFolder temp;
    Instance instance { temp.getFolder() };
    // A reference into instance, valid for the fixture's lifetime.
    BankTestProcessor& processor = instance.processor;

    juce::File bankFile() const { return instance.bankFile(); }
    juce::File backupFile() const { return instance.backupFile(); }
    ProgramBank& start() { return instance.start(); }
};
} // namespace

//==============================================================================
TEST_F (ProgramBankTest, FirstStartWritesTheFactoryBankAndKeepsTheDefaultProgramAsBackup)
{
    // A first start on an empty folder is expected to leave the factory bank's exact bytes in the
    // bank file. The list should then hold five programs with ids 0 to 4 in file order.
    auto& bank = start();

    EXPECT_TRUE (bytesOf (bankFile()) == factoryBytes());

    const auto programs = bank.getPrograms();
    ASSERT_EQ (programs.size(), 5);
    const char* const names[] = { "Kestrum in the house", "Kestrum fire", "The believer", "Go fuzzy", "Have fun with drawbars!" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (programs[i].id, i);
        EXPECT_EQ (programs[i].name, names[i]);
    }

    // The backup: the one-program bank stored before the factory bank replaced it.
    const auto backup = parse (backupFile());
    ASSERT_NE (backup, nullptr);
    EXPECT_EQ (backup->getTagName(), "Kestrum");
    ASSERT_EQ (backup->getNumChildElements(), 1);
    const auto* program = backup->getChildElement (0);
    EXPECT_EQ (program->getTagName(), "Program");
    // The backup's single program carries exactly these five attributes, in this order. They hold
    // the default program's values, with ProgramChange written as -1.
    EXPECT_EQ (attributeNames (*program).joinIntoString (","), "ID,Name,Description,Favorite,ProgramChange");
    EXPECT_EQ (program->getStringAttribute ("ID"), "0");
    EXPECT_EQ (program->getStringAttribute ("Name"), "DEFAULT PROGRAM");
    EXPECT_EQ (program->getStringAttribute ("Description"), "");
    EXPECT_EQ (program->getStringAttribute ("Favorite"), "0");
    EXPECT_EQ (program->getStringAttribute ("ProgramChange"), "-1");
    // There is one Parameter per table row, in table order.
    ASSERT_EQ (program->getNumChildElements(), kNumParameters);

    for (int r = 0; r < kNumParameters; ++r)
    {
        const auto* parameter = program->getChildElement (r);
        const auto& row = kParameterSpecs[(size_t) r];
        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter->getTagName(), "Parameter");
        EXPECT_EQ (attributeNames (*parameter).joinIntoString (","), "ID,Name,Value");
        EXPECT_EQ (parameter->getStringAttribute ("ID"), row.id);
        EXPECT_EQ (parameter->getStringAttribute ("Name"), row.name);
        // The values are compared as floats: the file holds the double text of each float default,
        // so reading it back must give the same float.
        EXPECT_EQ ((float) parameter->getDoubleAttribute ("Value"), row.defaultValue);
    }

    // These are the literal texts: 0.8f is printed at double precision, and whole values carry a
    // trailing .0.
    EXPECT_EQ (valueIn (*program, "sld_Volume"), "0.800000011920929");
    EXPECT_EQ (valueIn (*program, "sld_Pedal"), "1.0");
    EXPECT_EQ (valueIn (*program, "btn_VIB"), "0.0");

    // The processor then loads program 0.
    EXPECT_EQ (bank.getCurrentProgramIndex(), -1);
    // No program is current after a start (index -1) until loadProgram succeeds.
    EXPECT_TRUE (bank.loadProgram (0));
    EXPECT_EQ (bank.getCurrentProgramIndex(), 0);

    // These are the drawbar values of factory program 0 as the processor holds them after the
    // load, compared to within 1e-6.
    const char* const drawbars[] = { "sld_DB_16", "sld_DB_8", "sld_DB_4", "sld_DB_IV", "sld_DB_s", "sld_DB_m" };
    const float expected[] = { 1.0f, 1.0f, 0.461f, 0.491f, 1.0f, 0.191f };
    for (int d = 0; d < 6; ++d)
        EXPECT_NEAR (processor.value (drawbars[d]), expected[d], 1.0e-6f) << drawbars[d];
}

TEST_F (ProgramBankTest, LaterStartsLoadTheBankUnchanged)
{
    // The first start writes the factory bank and its backup. A second instance on the same folder
    // must read them without rewriting either file.
    start();
    const auto before = bytesOf (bankFile());
    const auto backupBefore = bytesOf (backupFile());

    Instance second (temp.getFolder());
    auto& bank = second.start();

    EXPECT_EQ (bank.getPrograms().size(), 5);
    EXPECT_TRUE (bytesOf (bankFile()) == before);
    EXPECT_TRUE (bytesOf (backupFile()) == backupBefore);

    // Also an empty bank stays as it is.
    bankFile().replaceWithText (bankText (""));
    // An empty root is a valid bank, not a missing one. It loads zero programs and is not replaced
    // by the factory bank.
    Instance third (temp.getFolder());
    EXPECT_EQ (third.start().getPrograms().size(), 0);
    EXPECT_EQ (bankFile().loadFileAsString(), bankText (""));
}

TEST (ProgramBankSettings, SettingsFolderIsTheMakersAndProductsFolderInApplicationData)
{
    // Redirects the home folder so getSettingsFolder resolves inside a temporary location. The
    // expected path lies under the home's .config folder.
    kestrum::test::ScopedTemporaryHome home;

    const auto folder = getSettingsFolder();
    EXPECT_EQ (folder, home.getHome().getChildFile (".config").getChildFile ("Qorvane").getChildFile ("Kestrum"));
    // In these cases bankNameForProduct turns each space into a hyphen and leaves the other
    // characters as they are.
    EXPECT_EQ (ProgramBank::bankNameForProduct ("Kestrum"), "Kestrum");
    EXPECT_EQ (ProgramBank::bankNameForProduct ("My Organ 2"), "My-Organ-2");

    // The bank is created in a folder that must already exist.
    ASSERT_TRUE (folder.createDirectory());
    BankTestProcessor processor;
    auto& bank = processor.createBank (folder);
    EXPECT_EQ (bank.getBankFile(), folder.getChildFile ("Kestrum.programs"));
    EXPECT_EQ (bank.getBackupFile(), folder.getChildFile ("Kestrum.programs.bak"));
    EXPECT_TRUE (bytesOf (bank.getBankFile()) == factoryBytes());
}

//==============================================================================
TEST (ProgramBankStore, OverwriteCurrentOverwriteOtherOrAppend)
{
    // Each case stores while program 1 is current. storedId picks the element checked in the file,
    // and programCount is both the list size and the root's child count after the store.
    const struct
    {
        const char* name;
        int expectedResult;
        int storedId;
        int programCount;
    } cases[] = {
        { "Kestrum fire", 1, 1, 5 }, // the current program: overwritten, its index returned
        { "Go fuzzy", 1, 3, 5 }, // another program: overwritten, still the current index
        { "My new sound", 5, 5, 6 }, // a new name: appended with the next free id, last index
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh folder, so every store starts from the factory bank.
        TemporaryFolder temp;
        Instance instance (temp.getFolder());
        auto& bank = instance.start();
        ASSERT_TRUE (bank.loadProgram (1));
        // These are the bytes before the store, later compared with the backup, since a store
        // first copies the old bank to the backup.
        const auto before = bytesOf (instance.bankFile());
        const auto untouched = parse (instance.bankFile());

        // The stored program must carry these two changes: a non-default volume and a switch
        // turned on.
        instance.processor.set ("sld_Volume", 0.25f);
        instance.processor.set ("btn_VIB", 1.0f);

        EXPECT_EQ (bank.saveProgram (c.name), c.expectedResult);
        // Storing never changes which program is current, whichever element was written.
        EXPECT_EQ (bank.getCurrentProgramIndex(), 1);
        EXPECT_TRUE (bytesOf (instance.backupFile()) == before) << "the backup is the bank before the store";
        EXPECT_EQ (bank.getPrograms().size(), c.programCount);

        const auto root = parse (instance.bankFile());
        ASSERT_NE (root, nullptr);
        ASSERT_EQ (root->getNumChildElements(), c.programCount);
        const auto* stored = programWithId (*root, c.storedId);
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("Name"), c.name);
        // 0.25 is exact in binary, so unlike 0.8f it prints without extra digits.
        EXPECT_EQ (valueIn (*stored, "sld_Volume"), "0.25");
        EXPECT_EQ (valueIn (*stored, "btn_VIB"), "1.0");
        EXPECT_EQ (attributeNames (*stored).joinIntoString (","), "ID,Name,Description,Favorite,ProgramChange");
        ASSERT_EQ (stored->getNumChildElements(), kNumParameters);

        for (int r = 0; r < kNumParameters; ++r)
        {
            const auto* parameter = stored->getChildElement (r);
            EXPECT_EQ (parameter->getStringAttribute ("ID"), kParameterSpecs[(size_t) r].id);
            EXPECT_EQ (parameter->getStringAttribute ("Name"), kParameterSpecs[(size_t) r].name);
            // Every stored value equals the processor's current value in the same row.
            EXPECT_EQ ((float) parameter->getDoubleAttribute ("Value"), instance.processor.value (r));
        }

        // Programs that were not stored are left as they were.
        for (auto* program : untouched->getChildIterator())
        {
            if (program->getIntAttribute ("ID") != c.storedId)
            {
                // With ignoreOrderOfAttributes set to false, the attribute order must match as
                // well, so the untouched programs keep their exact form.
                EXPECT_TRUE (programWithId (*root, program->getIntAttribute ("ID"))->isEquivalentTo (program, false));
            }
        }

        if (c.programCount == 6)
        {
            // This compares pointers: the appended element found by id must be the same object as
            // the root's last child.
            EXPECT_EQ (root->getChildElement (5), stored) << "a new program is the root's last child";
        }
    }
}

TEST_F (ProgramBankTest, StoringTheFirstFactoryProgramKeepsItsElementOrder)
{
    auto& bank = start();
    ASSERT_TRUE (bank.loadProgram (0));
    const auto before = parse (bankFile());

    // One drawbar is changed and program 0 is overwritten under its own name. The parameter
    // elements must keep the order the file already had, the drawbar must stay at child 32 with
    // its new value, and ProgramChange must stay -1.
    processor.set ("sld_DB_m", 0.5f);
    EXPECT_EQ (bank.saveProgram ("Kestrum in the house"), 0);

    const auto after = parse (bankFile());
    const auto* program = after->getChildElement (0);
    EXPECT_EQ (childIds (*program), childIds (*before->getChildElement (0)));
    EXPECT_EQ (program->getChildElement (32)->getStringAttribute ("ID"), "sld_DB_m");
    EXPECT_EQ (valueIn (*program, "sld_DB_m"), "0.5");
    EXPECT_EQ (program->getStringAttribute ("ProgramChange"), "-1");
}

TEST_F (ProgramBankTest, StoreWhileTheBankFileIsMissingStartsANewBankAfterTheListsIds)
{
    auto& bank = start();
    ASSERT_TRUE (bankFile().deleteFile());
    ASSERT_TRUE (backupFile().deleteFile());

    // With both the bank and the backup deleted, a store has nothing to merge into. It writes a
    // new bank holding only the stored program, whose id 5 follows the largest id 4 in the
    // in-memory list, and returns index 0. No backup is made, since there was no bank to copy.
    EXPECT_EQ (bank.saveProgram ("Alone"), 0);

    const auto root = parse (bankFile());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("ID"), "5");
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("Name"), "Alone");
    EXPECT_FALSE (backupFile().exists());
    EXPECT_EQ (bank.getPrograms().size(), 1);
}

TEST_F (ProgramBankTest, StoreWhileTheBankFileIsMissingGoesIntoTheBackupsBank)
{
    // A new bank beside the backup would replace it at the next store.
    auto& bank = start();
    ASSERT_TRUE (bankFile().deleteFile());
    const auto backupBefore = bytesOf (backupFile());

    // Here the backup survives, so the store starts from the backup's one-program bank (id 0) and
    // appends id 5 taken from the list, returning index 1. The backup itself is left as it was.
    EXPECT_EQ (bank.saveProgram ("Added"), 1);

    const auto root = parse (bankFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (childIds (*root).joinIntoString (","), "0,5");
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("Name"), "DEFAULT PROGRAM");
    EXPECT_TRUE (bytesOf (backupFile()) == backupBefore);
    EXPECT_EQ (bank.getPrograms().size(), 2);
}

TEST_F (ProgramBankTest, NewIdsAreFreeInTheListAndInTheSharedFile)
{
    // Two instances share one folder, each keeping its own in-memory program list.
    auto& first = start();
    Instance other (temp.getFolder());
    auto& second = other.start();

    EXPECT_EQ (first.saveProgram ("From the first"), 5);
    EXPECT_EQ (second.getNextFreeProgramId(), 5) << "the second instance's list has not seen it";
    // The store re-reads the shared file, finds 5 taken and uses 6. Afterwards the second list
    // shows all seven programs, so it was rebuilt from the file.
    EXPECT_EQ (second.saveProgram ("From the second"), 6);

    const auto root = parse (bankFile());
    EXPECT_EQ (programWithId (*root, 5)->getStringAttribute ("Name"), "From the first");
    EXPECT_EQ (programWithId (*root, 6)->getStringAttribute ("Name"), "From the second");
    EXPECT_EQ (second.getPrograms().size(), 7);
}

TEST_F (ProgramBankTest, NextFreeIdFollowsTheLargestIdOfTheList)
{
    // The programs are written out of order and with a gap. The list is expected sorted by id (0,
    // 1, 7), and the next free id is the largest plus one, 8, not the count 3.
    bankFile().replaceWithText (bankText ("<Program ID=\"7\" Name=\"c\"/><Program ID=\"0\" Name=\"a\"/><Program ID=\"1\" Name=\"b\"/>"));
    auto& bank = start();

    const auto programs = bank.getPrograms();
    ASSERT_EQ (programs.size(), 3);
    EXPECT_EQ (programs[0].id, 0);
    EXPECT_EQ (programs[1].id, 1);
    EXPECT_EQ (programs[2].id, 7);
    EXPECT_EQ (bank.getNextFreeProgramId(), 8);
    // createDefaultProgram takes the same next id as a store would.
    EXPECT_EQ (bank.createDefaultProgram().id, 8);
}

TEST_F (ProgramBankTest, ABankHoldingTheLargestIdRefusesNewProgramsInsteadOfOverflowing)
{
    // ids is the raw ID text, and a value beyond int range is read as the largest int. When the
    // largest id is INT_MAX, adding one would overflow, so nextFreeId is held at INT_MAX and
    // appending is refused. With an id one below, INT_MAX itself is still a usable id. With only
    // INT_MIN present, the next id is 0, so it never drops below 0.
    const struct
    {
        const char* what;
        const char* ids;     // the "ID" texts in the file
        int nextFreeId;      // from the list
        bool appendAllowed;
    } cases[] = {
        { "largest int", "2147483647", std::numeric_limits<int>::max(), false },
        { "beyond int, held at the largest", "99999999999", std::numeric_limits<int>::max(), false },
        { "one below", "2147483646", std::numeric_limits<int>::max(), true },
        { "smallest int only", "-2147483648", 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder folder;
        Instance fresh (folder.getFolder());
        const auto text = bankText ("<Program ID=\"" + juce::String (c.ids) + "\" Name=\"Top\"/>");
        ASSERT_TRUE (fresh.bankFile().replaceWithText (text));
        auto& bank = fresh.start();

        EXPECT_EQ (bank.getNextFreeProgramId(), c.nextFreeId);
        // Overwriting the only program by name returns index 0 even when no new id is left.
        EXPECT_EQ (bank.saveProgram ("Top"), 0) << "overwriting stays possible";
        const auto before = bytesOf (fresh.bankFile());
        const auto stored = bank.saveProgram ("New");

        if (c.appendAllowed)
        {
            EXPECT_EQ (stored, 1);
            // The appended program is second in the list and takes exactly nextFreeId.
            EXPECT_EQ (bank.getPrograms()[1].id, c.nextFreeId);
        }
        else
        {
            EXPECT_EQ (stored, -1) << "the failure the editor reports";
            // A refused append writes nothing and leaves the list at its single program.
            EXPECT_TRUE (bytesOf (fresh.bankFile()) == before);
            EXPECT_EQ (bank.getPrograms().size(), 1);
        }
    }
}

TEST_F (ProgramBankTest, AnotherInstancesLargestIdInTheSharedFileAlsoRefusesTheStore)
{
    auto& bank = start();
    auto root = parse (bankFile());
    // The shared file gains a program with id INT_MAX that this instance's list never loaded. The
    // store checks the file's ids as well as the list's and refuses, and the list stays at five
    // programs.
    root->createNewChildElement ("Program")->setAttribute ("ID", "2147483647");
    ASSERT_TRUE (root->writeTo (bankFile()));

    EXPECT_EQ (bank.saveProgram ("New"), -1);
    EXPECT_EQ (bank.getPrograms().size(), 5) << "the list is not rebuilt";
}

TEST_F (ProgramBankTest, TemporaryFilesLeftByAnInterruptedWriteAreRemovedOnTheNextStart)
{
    start();
    const auto folder = temp.getFolder();
    // Files stamped an hour old count as stale leftovers. Freshly written ones may belong to a
    // write still in progress.
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    // Only stale files named like a hidden temporary bank or temporary backup of this bank are
    // expected to go. A fresh file stays, and so does any file with another extension, a name
    // without the leading dot, or another base name.
    const struct
    {
        const char* name;
        bool stale;
        bool removed;
    } cases[] = {
        { ".Kestrum_temp1a2b3c4d.programs", true, true },
        { ".Kestrum_tempffffffff2.programs", true, true },
        { ".Kestrum.programs_temp1a2b3c4d.bak", true, true },
        { ".Kestrum_temp5e6f7a8b.programs", false, false }, // another instance may be writing it now
        { ".Kestrum_temp1a2b3c4d.globals", true, false },
        { "Kestrum_temp1a2b3c4d.programs", true, false },
        { ".Other_temp1a2b3c4d.programs", true, false },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        // Each leftover holds a truncated bank text, so removing it must not depend on the file
        // parsing.
        ASSERT_TRUE (file.replaceWithText ("<Kestrum>half writ"));
        if (c.stale)
        {
            // Only the stale cases are backdated; the others keep the current time.
            ASSERT_TRUE (file.setLastModificationTime (anHourAgo));
        }
    }

    const auto bankBefore = bytesOf (bankFile());
    // A new instance's start is what removes the leftovers, and the bank file itself must come
    // through untouched.
    Instance next (folder);
    next.start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! c.removed);
    }

    EXPECT_TRUE (bytesOf (bankFile()) == bankBefore);
    EXPECT_EQ (next.processor.getBank().getPrograms().size(), 5);
}

TEST_F (ProgramBankTest, ABankWithoutProgramsLoadsEmptyAndTheFirstStoreGetsIdZero)
{
    // With an empty root there are no programs and the next id is 0. Name queries return the
    // placeholder shown when nothing is loaded.
    bankFile().replaceWithText (bankText (""));
    auto& bank = start();

    EXPECT_EQ (bank.getPrograms().size(), 0);
    EXPECT_EQ (bank.getNextFreeProgramId(), 0);
    EXPECT_EQ (bank.getProgramName (0), "PROGRAMS NOT LOADED!");
    EXPECT_EQ (bank.getCurrentProgramName(), "PROGRAMS NOT LOADED!");
    // loadProgram fails for any index while the list is empty.
    EXPECT_FALSE (bank.loadProgram (0));

    // The first store into the empty bank gets id 0 and index 0.
    EXPECT_EQ (bank.saveProgram ("First"), 0);
    EXPECT_EQ (parse (bankFile())->getChildElement (0)->getStringAttribute ("ID"), "0");
}

TEST_F (ProgramBankTest, ProgramNames)
{
    auto& bank = start();

    // Indexes past the end of the list read as "Empty Program", and a negative index reads as an
    // empty string.
    const struct
    {
        int index;
        const char* expected;
    } cases[] = {
        { 0, "Kestrum in the house" }, { 4, "Have fun with drawbars!" }, { 5, "Empty Program" }, { 99, "Empty Program" }, { -1, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bank.getProgramName (c.index), c.expected) << c.index;

    EXPECT_EQ (bank.getCurrentProgramName(), "") << "no program loaded yet";
    // After index 2 is loaded, the current name follows the list.
    bank.loadProgram (2);
    EXPECT_EQ (bank.getCurrentProgramName(), "The believer");
}

//==============================================================================
TEST_F (ProgramBankTest, DeletingDownToEmptyLeavesTheDefaultProgram)
{
    auto& bank = start();
    // Program 2 is made current and the volume changed, so the test can show that deleting the
    // last program resets the values to the table defaults.
    ASSERT_TRUE (bank.loadProgram (2));
    processor.set ("sld_Volume", 0.1f);
    const auto backupBefore = bytesOf (backupFile());

    // Four deletes at index 0 shrink the list from 5 to 1. Each delete shifts the remaining
    // programs down, so the factory's last program ends up alone.
    for (int remaining = 5; remaining > 1; --remaining)
    {
        EXPECT_TRUE (bank.deleteProgram (0));
        EXPECT_EQ (bank.getPrograms().size(), remaining - 1);
    }

    EXPECT_EQ (bank.getPrograms()[0].name, "Have fun with drawbars!");
    // Deleting the only remaining program stores a default program with id 0 in its place. Because
    // that is a store, this delete, unlike the others, backs the bank up.
    EXPECT_TRUE (bank.deleteProgram (0));

    const auto programs = bank.getPrograms();
    ASSERT_EQ (programs.size(), 1);
    EXPECT_EQ (programs[0].id, 0);
    EXPECT_EQ (programs[0].name, "DEFAULT PROGRAM");

    // Both the processor and the new program hold the table defaults.
    for (int r = 0; r < kNumParameters; ++r)
    {
        EXPECT_EQ (processor.value (r), kParameterSpecs[(size_t) r].defaultValue) << kParameterSpecs[(size_t) r].id;
        EXPECT_EQ (programs[0].parameters[r].defaultValue, kParameterSpecs[(size_t) r].defaultValue);
    }

    EXPECT_EQ (bank.getCurrentProgramIndex(), 2) << "deleting does not change the current index";
    // Index 2 now lies past the single program, so its name reads as the out-of-range placeholder.
    EXPECT_EQ (bank.getProgramName (2), "Empty Program");
    EXPECT_FALSE (bytesOf (backupFile()) == backupBefore) << "the default program's store backs up the empty bank";
}

TEST_F (ProgramBankTest, DeletingTheLastProgramLeavesTheCurrentIndexPastTheEnd)
{
    auto& bank = start();
    ASSERT_TRUE (bank.loadProgram (4));
    const auto backupBefore = bytesOf (backupFile());

    // Deleting the current last program leaves index 4 pointing past the new end of four programs.
    // The current name becomes empty, and further deletes at 4 or -1 fail without touching the
    // file.
    EXPECT_TRUE (bank.deleteProgram (4));
    EXPECT_EQ (bank.getCurrentProgramIndex(), 4);
    EXPECT_EQ (bank.getProgramName (4), "Empty Program");
    EXPECT_EQ (bank.getCurrentProgramName(), "");
    EXPECT_FALSE (bank.deleteProgram (4));
    EXPECT_FALSE (bank.deleteProgram (-1));
    EXPECT_EQ (bank.getPrograms().size(), 4);
    EXPECT_EQ (parse (bankFile())->getNumChildElements(), 4);
    EXPECT_TRUE (bytesOf (backupFile()) == backupBefore) << "deleting makes no backup";

    // With no valid current program, an overwrite reports the stored program.
    EXPECT_EQ (bank.saveProgram ("Go fuzzy"), 3);
    // The returned 3 is the overwritten program's index, yet the current index stays at 4.
    EXPECT_EQ (bank.getCurrentProgramIndex(), 4);
}

TEST_F (ProgramBankTest, RenamingChangesOnlyTheNameAttribute)
{
    auto& bank = start();
    const auto backupBefore = bytesOf (backupFile());
    const auto factoryText = bankFile().loadFileAsString();

    // A rename rewrites only the one attribute. The whole file must equal the factory text with
    // that Name replaced by its escaped form, in which & < > become entities.
    EXPECT_TRUE (bank.setProgramAttribute (2, "Name", "B & <q>"));

    EXPECT_EQ (bankFile().loadFileAsString(), factoryText.replace ("Name=\"The believer\"", "Name=\"B &amp; &lt;q&gt;\""));
    EXPECT_EQ (bank.getProgramName (2), "B & <q>");
    EXPECT_TRUE (bytesOf (backupFile()) == backupBefore) << "renaming makes no backup";

    // A new attribute goes last; the processor's rename uses the same call.
    EXPECT_TRUE (bank.setProgramAttribute (0, "Favorite", "1"));
    // Setting Favorite to 1 shows up in the list, read as true.
    EXPECT_TRUE (bank.getPrograms()[0].favorite);
    // The processor reads the renamed program back at index 1.
    processor.changeProgramName (1, "Renamed");
    EXPECT_EQ (processor.getProgramName (1), "Renamed");

    // Names with markup characters and quotes are escaped and read back unchanged.
    const juce::String awkward = "Say \"hi\" & <bye> 'now'";
    // A new name appends as id 5. Quotes and markup characters are written as entities, while the
    // apostrophe stays literal inside the double-quoted attribute.
    EXPECT_EQ (bank.saveProgram (awkward), 5);
    EXPECT_EQ (bank.getProgramName (5), awkward);
    EXPECT_TRUE (bankFile().loadFileAsString().contains ("Name=\"Say &quot;hi&quot; &amp; &lt;bye&gt; 'now'\""));

    const auto before = bytesOf (bankFile());
    // Out-of-range indexes, and attribute names that are not valid XML names, are refused, and the
    // file stays byte for byte the same.
    EXPECT_FALSE (bank.setProgramAttribute (6, "Name", "x"));
    EXPECT_FALSE (bank.setProgramAttribute (-1, "Name", "x"));
    EXPECT_FALSE (bank.setProgramAttribute (0, "not a name", "x")) << "would make the file unreadable";
    EXPECT_FALSE (bank.setProgramAttribute (0, "", "x"));
    EXPECT_TRUE (bytesOf (bankFile()) == before);
}

TEST_F (ProgramBankTest, InitializeProgramSetsTheTableDefaultsOnly)
{
    auto& bank = start();
    bank.loadProgram (3);
    const auto before = bytesOf (bankFile());

    // initializeProgram only sets the processor's values to the table defaults. The current index,
    // the list and the file all stay the same.
    bank.initializeProgram();

    for (int r = 0; r < kNumParameters; ++r)
        EXPECT_EQ (processor.value (r), kParameterSpecs[(size_t) r].defaultValue) << kParameterSpecs[(size_t) r].id;

    EXPECT_EQ (bank.getCurrentProgramIndex(), 3);
    EXPECT_EQ (bank.getPrograms().size(), 5);
    EXPECT_TRUE (bytesOf (bankFile()) == before);

    const auto program = bank.createDefaultProgram();
    // The new program takes the next free id after the factory list, 5, together with fixed name
    // and description texts and the table's row count.
    EXPECT_EQ (program.id, 5);
    EXPECT_EQ (program.name, "NEW PROGRAM");
    EXPECT_EQ (program.description, "New empty program");
    EXPECT_FALSE (program.favorite);
    EXPECT_EQ (program.programChange, -1);
    EXPECT_EQ (program.parameters.size(), kNumParameters);
}

TEST_F (ProgramBankTest, FactoryRestoreReplacesTheBankAndBacksItUp)
{
    auto& bank = start();
    bank.loadProgram (1);
    // A user program is stored first so the bank differs from the factory one. A restore must then
    // back that bank up and rewrite the factory bytes.
    ASSERT_EQ (bank.saveProgram ("Mine"), 5);
    const auto mine = bytesOf (bankFile());

    EXPECT_TRUE (bank.restoreFactoryBank());

    EXPECT_TRUE (bytesOf (bankFile()) == factoryBytes());
    EXPECT_TRUE (bytesOf (backupFile()) == mine);
    EXPECT_EQ (bank.getPrograms().size(), 5);
    EXPECT_EQ (bank.getCurrentProgramIndex(), 1) << "the current index is not changed";
    // The restored list ends at 4 again, so the next append reuses id 5, the id the discarded user
    // program had.
    EXPECT_EQ (bank.saveProgram ("Again"), 5) << "a store into the restored bank appends id 5";
}

//==============================================================================
TEST (ProgramBankBadFiles, ABankWithAForeignRootIsBackedUpAndNeverWrittenInto)
{
    TemporaryFolder temp;
    Instance instance (temp.getFolder());
    // The root tag differs from the expected one. A start keeps this file as the backup and writes
    // the factory bank in its place.
    const auto foreign = bankText ("<Program ID=\"0\" Name=\"x\"/>", "Other");
    instance.bankFile().replaceWithText (foreign);

    auto& bank = instance.start();
    EXPECT_EQ (instance.backupFile().loadFileAsString(), foreign);
    EXPECT_TRUE (bytesOf (instance.bankFile()) == factoryBytes());
    EXPECT_EQ (bank.getPrograms().size(), 5);

    // A store over a foreign root writes nothing.
    instance.bankFile().replaceWithText (foreign);
    // A distinct backup text shows the backup is not replaced either. Loading, deleting and
    // renaming then also fail against the foreign file, even though the list still holds five
    // programs.
    instance.backupFile().replaceWithText ("old backup");
    EXPECT_EQ (bank.saveProgram ("x"), -1);
    EXPECT_EQ (instance.bankFile().loadFileAsString(), foreign);
    EXPECT_EQ (instance.backupFile().loadFileAsString(), "old backup");
    EXPECT_FALSE (bank.loadProgram (0));
    EXPECT_FALSE (bank.deleteProgram (0));
    EXPECT_FALSE (bank.setProgramAttribute (0, "Name", "y"));
    EXPECT_EQ (instance.bankFile().loadFileAsString(), foreign);
}

TEST (ProgramBankBadFiles, ARootDifferingOnlyInLetterCaseIsABank)
{
    TemporaryFolder temp;
    Instance instance (temp.getFolder());
    // The root tag is in upper case, with one program whose only parameter is the volume. It is
    // accepted as a bank, so no backup is made and the factory bank is not written.
    const auto text = bankText ("  <Program ID=\"3\" Name=\"Loud\">\r\n    <Parameter ID=\"sld_Volume\" Name=\"Volume\" Value=\"0.9\"/>\r\n  </Program>\r\n", "KESTRUM");
    instance.bankFile().replaceWithText (text);

    auto& bank = instance.start();
    ASSERT_EQ (bank.getPrograms().size(), 1);
    EXPECT_FALSE (instance.backupFile().exists());
    EXPECT_TRUE (bank.loadProgram (0));
    EXPECT_NEAR (instance.processor.value ("sld_Volume"), 0.9f, 1.0e-6f);
    // Overwriting by name keeps the root's spelling as it was found.
    EXPECT_EQ (bank.saveProgram ("Loud"), 0);
    EXPECT_EQ (parse (instance.bankFile())->getTagName(), "KESTRUM");
}

TEST (ProgramBankBadFiles, ABankThatTurnsUnreadableIsKeptAndTheBackupTakesItsPlace)
{
    // The bank turns unreadable while the instrument runs (another program, a
    // hand edit); the backup holds the first start's one-program bank.
    const juce::String broken = "<Kestrum><Program ID=\"0\" Name=\"half";

    // expected is wrapped in juce::var so one table can hold both int and bool results. Writing
    // operations put the backup's bank in place of the unreadable one and move the unreadable file
    // aside. Read-only operations fail and move nothing.
    const struct
    {
        const char* what;
        std::function<juce::var (ProgramBank&)> operation;
        juce::var expected;
        const char* listAfter; // the program names afterwards; empty: the list stays
    } cases[] = {
        // The backup's bank takes the bank's place, then the program is added.
        { "store", [] (ProgramBank& b) { return b.saveProgram ("New"); }, 1, "DEFAULT PROGRAM, New" },
        { "factory restore", [] (ProgramBank& b) { return b.restoreFactoryBank(); }, true, "Kestrum in the house, Kestrum fire, The believer, Go fuzzy, Have fun with drawbars!" },
        { "load", [] (ProgramBank& b) { return b.loadProgram (1); }, false, "" },
        { "rename", [] (ProgramBank& b) { return b.setProgramAttribute (1, "Name", "Renamed"); }, false, "" },
        { "delete", [] (ProgramBank& b) { return b.deleteProgram (1); }, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        Instance instance (temp.getFolder());
        auto& bank = instance.start();
        // At this point the backup is the first start's one-program bank.
        const auto backupBefore = bytesOf (instance.backupFile());
        const auto listBefore = bank.getPrograms();
        // The bank turns unreadable after the start, so the in-memory list still has five
        // programs.
        instance.bankFile().replaceWithText (broken);

        EXPECT_EQ (c.operation (bank), c.expected);

        // This is the name an unreadable bank is moved to.
        const auto kept = temp.getFolder().getChildFile ("Kestrum.programs.unreadable");
        juce::StringArray names;
        for (const auto& program : bank.getPrograms())
            names.add (program.name);

        if (juce::String (c.listAfter).isEmpty())
        {
            // Only reading: nothing is written or moved, the list stays.
            EXPECT_EQ (instance.bankFile().loadFileAsString(), broken);
            EXPECT_FALSE (kept.exists());
            EXPECT_EQ (names.size(), listBefore.size());
        }
        else
        {
            EXPECT_EQ (kept.loadFileAsString(), broken) << "the unreadable bank is kept";
            EXPECT_EQ (names.joinIntoString (", "), c.listAfter);
        }

        EXPECT_TRUE (bytesOf (instance.backupFile()) == backupBefore) << "the only good backup is never replaced by an unreadable bank";
    }
}

TEST (ProgramBankBadFiles, AStoreOverAnUnreadableBankWithoutGoodBackupStartsANewBankAndKeepsBoth)
{
    TemporaryFolder temp;
    Instance instance (temp.getFolder());
    auto& bank = instance.start();

    const juce::String broken = "<Kestrum><Program ID=\"0\" Name=\"half";
    const juce::String brokenBackup = "<Kestrum><Program ID=\"9\" Name=\"old";
    instance.bankFile().replaceWithText (broken);
    instance.backupFile().replaceWithText (brokenBackup);

    // The backup is unreadable too, so it is neither used as the new bank's base nor overwritten
    // by a copy of the unreadable bank.
    EXPECT_EQ (bank.saveProgram ("New"), 0);

    // As for a missing bank: a new bank holding only the stored program, its id
    // after the list's; the old backup stays, the unreadable bank is kept.
    const auto root = parse (instance.bankFile());
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("ID"), "5");
    EXPECT_EQ (instance.backupFile().loadFileAsString(), brokenBackup);
    EXPECT_EQ (temp.getFolder().getChildFile ("Kestrum.programs.unreadable").loadFileAsString(), broken);

    // A second unreadable bank never replaces the first one kept.
    instance.bankFile().replaceWithText (broken + "again");
    // The second kept copy gets a -2 suffix, and the first kept file keeps its text.
    EXPECT_EQ (bank.saveProgram ("Newer"), 0);
    EXPECT_EQ (temp.getFolder().getChildFile ("Kestrum.programs.unreadable").loadFileAsString(), broken);
    EXPECT_EQ (temp.getFolder().getChildFile ("Kestrum.programs.unreadable-2").loadFileAsString(), broken + "again");

    // The next store backs the readable bank up: the unreadable backup is kept too.
    EXPECT_EQ (bank.saveProgram ("Newest"), 1);
    // Before the readable bank is copied over it, the unreadable backup is moved aside under its
    // own .unreadable name, and the new backup parses.
    EXPECT_EQ (temp.getFolder().getChildFile ("Kestrum.programs.bak.unreadable").loadFileAsString(), brokenBackup);
    EXPECT_NE (parse (instance.backupFile()), nullptr);
}

TEST (ProgramBankBadFiles, InstancesStartingTogetherOnAnUnreadableBankLoseNothing)
{
    // Several instances (a host loading a song) start at once on a bank cut
    // short; each may find it unreadable, missing or already replaced.
    constexpr int numInstances = 6;

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        TemporaryFolder temp;
        const auto folder = temp.getFolder();
        const auto backup = bankText ("  <Program ID=\"0\" Name=\"Mine\"/>\r\n  <Program ID=\"1\" Name=\"Yours\"/>\r\n");
        // Taking the first 80 characters of the two-program text leaves the bank file cut short
        // while the backup stays whole.
        const auto broken = backup.substring (0, 80);
        ASSERT_TRUE (folder.getChildFile ("Kestrum.programs").replaceWithText (broken));
        ASSERT_TRUE (folder.getChildFile ("Kestrum.programs.bak").replaceWithText (backup));

        // All processors are made before any thread starts; each then creates its bank on a thread
        // of its own at the same time.
        std::vector<std::unique_ptr<BankTestProcessor>> processors;
        for (int i = 0; i < numInstances; ++i)
            processors.push_back (std::make_unique<BankTestProcessor>());

        std::vector<std::thread> threads;
        for (auto& p : processors)
            threads.emplace_back ([&p, folder] { p->createBank (folder); });
        for (auto& t : threads)
            t.join();

        // Whichever instance wins the race, each ends up with the backup's two programs, and the
        // bank file equals the backup text.
        for (auto& p : processors)
        {
            const auto programs = p->getBank().getPrograms();
            ASSERT_EQ (programs.size(), 2);
            EXPECT_EQ (programs[0].name, "Mine");
            EXPECT_EQ (programs[1].name, "Yours");
        }

        EXPECT_EQ (folder.getChildFile ("Kestrum.programs").loadFileAsString(), backup);
        EXPECT_EQ (folder.getChildFile ("Kestrum.programs.bak").loadFileAsString(), backup);

        // The unreadable bank is kept once; a racing instance may have kept a
        // copy of the backup's bank too, never anything else.
        int keptBroken = 0;
        // Kept copies may carry suffixes after .unreadable; exactly one of them holds the
        // cut-short bank.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "Kestrum.programs.unreadable*"))
        {
            const auto text = file.loadFileAsString();
            keptBroken += text == broken ? 1 : 0;
            EXPECT_TRUE (text == broken || text == backup) << file.getFileName();
        }
        EXPECT_EQ (keptBroken, 1);
    }
}

TEST (ProgramBankBadFiles, FilesThatCannotBeOpenedNowAreLeftAsTheyAre)
{
    // A host that has run out of file descriptors: neither the bank nor its
    // backup can be opened. Nothing in the folder is moved, written or started
    // anew, stores fail, and once files open again the programs are all there.
    const auto backup = bankText ("  <Program ID=\"0\" Name=\"Mine\"/>\r\n");
    const auto bank = bankText ("  <Program ID=\"0\" Name=\"Mine\"/>\r\n  <Program ID=\"1\" Name=\"Newest\"/>\r\n");

    // startsBeforeTheLimit reads the bank before descriptors run out, so only the store runs under
    // the limit. Otherwise the start itself runs without descriptors and must list zero programs.
    // namesAfterwards is what a later start reads once files open again.
    const struct
    {
        const char* what;
        juce::String bank;
        bool startsBeforeTheLimit;
        juce::StringArray namesAfterwards;
    } cases[] = {
        { "starting on a bank and its backup", bank, false, { "Mine", "Newest" } },
        { "starting on a bank cut short", bank.substring (0, 60), false, { "Mine" } },
        { "starting on a backup alone", {}, false, { "Mine" } },
        { "storing into a bank that was read", bank, true, { "Mine", "Newest" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        const auto folder = temp.getFolder();
        ASSERT_TRUE (folder.getChildFile ("Kestrum.programs.bak").replaceWithText (backup));
        if (c.bank.isNotEmpty())
        {
            ASSERT_TRUE (folder.getChildFile ("Kestrum.programs").replaceWithText (c.bank));
        }

        // The snapshot records each entry's name and text in sorted order, so any move, write or
        // new file shows up as a difference.
        const auto snapshot = [&folder]
        {
            auto files = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
            std::sort (files.begin(), files.end());
            juce::String text;
            for (const auto& file : files)
                if (file.getFileName() != "Kestrum.programs.lock") // made by the first start, empty
                    text << file.getFileName() << ": " << file.loadFileAsString() << "\n";
            return text;
        };
        const auto before = snapshot();

        BankTestProcessor processor;
        if (c.startsBeforeTheLimit)
            processor.createBank (folder);

        {
            // The cases rely on no file being openable while this object is active; when that
            // cannot be arranged, the case is skipped.
            kestrum::test::ScopedNoFreeFileDescriptors noDescriptors;
            if (! noDescriptors.isActive())
                GTEST_SKIP() << "the descriptor limit could not be lowered";

            if (! c.startsBeforeTheLimit)
            {
                processor.createBank (folder);
                EXPECT_EQ (processor.getBank().getNumPrograms(), 0);
            }

            // The store fails with -1 whether or not the bank was read before the limit.
            EXPECT_EQ (processor.getBank().saveProgram ("Lost"), -1);
        }

        // The folder's files and their texts are unchanged, apart from the lock file the snapshot
        // leaves out.
        EXPECT_EQ (snapshot(), before);

        BankTestProcessor later;
        // This start has descriptors again. In the cut-short case it now recovers the backup's
        // single program.
        later.createBank (folder);
        juce::StringArray names;
        for (const auto& program : later.getBank().getPrograms())
            names.add (program.name);
        EXPECT_EQ (names.joinIntoString (", "), c.namesAfterwards.joinIntoString (", "));
    }
}

TEST (ProgramBankBadFiles, AStartLeavesAReadableBankAndBackupByteForByte)
{
    // Banks of other hands that read: line ends, comments, unknown elements
    // and attributes, an empty bank, a root in other letter case.
    const struct
    {
        const char* what;
        juce::String bank;
        juce::String backup;
    } cases[] = {
        { "factory bank", factoryBytes().toString(), bankText ("") },
        { "other hands", "<?xml version=\"1.0\"?>\n<!-- mine -->\n<kestrum x=\"1\">\n <Program ID=\"3\" Name=\"A\"><Other/>text</Program>\n</kestrum>",
          "<Kestrum><Program ID=\"1\" Name=\"B\" Favorite=\"yes\"/></Kestrum>" },
        { "no programs", bankText (""), bankText ("", "KESTRUM") },
    };

    // Each pair of files is readable, so a start and a load must leave both byte for byte as they
    // were and add only the lock file.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder folder;
        Instance instance (folder.getFolder());
        ASSERT_TRUE (instance.bankFile().replaceWithText (c.bank));
        ASSERT_TRUE (instance.backupFile().replaceWithText (c.backup));
        const auto bankBefore = bytesOf (instance.bankFile());
        const auto backupBefore = bytesOf (instance.backupFile());

        auto& bank = instance.start();
        // The load reads the bank but must not rewrite it, even in the case with no programs,
        // where the load fails.
        bank.loadProgram (0);

        EXPECT_TRUE (bytesOf (instance.bankFile()) == bankBefore);
        EXPECT_TRUE (bytesOf (instance.backupFile()) == backupBefore);
        EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3) << "bank, backup and lock file";
    }
}

//==============================================================================
TEST (ProgramBankWriteFailures, AFailedWriteLeavesFileBackupAndListAsTheyWere)
{
    // The factory bank is 12.6 kB; a bank with one more program about 15.6 kB.
    const struct
    {
        // The limits are set against the sizes given above. At 1000 bytes, copying the 12.6 kB
        // bank to the backup fails, and so does a rename or delete writing the bank. At 14000, the
        // 12.6 kB bank can be backed up but the 15.6 kB new bank cannot be written. At 12000, a
        // restore can back up the smaller four-program bank but cannot write the 12.6 kB factory
        // bank.
        const char* what;
        rlim_t limit;
        std::function<bool (ProgramBank&)> operation;
        // When this is false the backup is not checked, because the backup step has already
        // replaced it before the write fails.
        bool backupKept; // the backup holds its old content afterwards
    } cases[] = {
        { "store, backup fails", 1000, [] (ProgramBank& b) { return b.saveProgram ("New") != -1; }, true },
        { "store, write fails", 14000, [] (ProgramBank& b) { return b.saveProgram ("New") != -1; }, false },
        { "overwrite, backup fails", 1000, [] (ProgramBank& b) { return b.saveProgram ("Go fuzzy") != -1; }, true },
        { "delete", 1000, [] (ProgramBank& b) { return b.deleteProgram (1); }, true },
        { "rename", 1000, [] (ProgramBank& b) { return b.setProgramAttribute (1, "Name", "Renamed"); }, true },
        { "factory restore, backup fails", 1000, [] (ProgramBank& b) { return b.restoreFactoryBank(); }, true },
        { "factory restore, write fails", 12000, [] (ProgramBank& b) { return b.restoreFactoryBank(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        Instance instance (temp.getFolder());
        auto& bank = instance.start();
        bank.loadProgram (2);

        // A bank slightly smaller than the factory bank, so a factory restore can
        // back it up under a 12000-byte limit and then fail to write.
        if (juce::String (c.what).startsWith ("factory"))
        {
            ASSERT_TRUE (bank.deleteProgram (4));
        }

        // A distinctive backup, so a replaced backup cannot be mistaken for the old one.
        instance.backupFile().replaceWithText (bankText ("  <Program ID=\"9\" Name=\"Old backup\"/>\r\n"));
        const auto backupBefore = bytesOf (instance.backupFile());
        const auto bankBefore = bytesOf (instance.bankFile());
        const auto listBefore = bank.getPrograms();

        bool succeeded = true;
        {
            // The limit holds only for the operation; reading the files afterwards runs without
            // it.
            ScopedFileSizeLimit limit (c.limit);
            succeeded = c.operation (bank);
        }

        EXPECT_FALSE (succeeded);
        EXPECT_TRUE (bytesOf (instance.bankFile()) == bankBefore);
        if (c.backupKept)
        {
            EXPECT_TRUE (bytesOf (instance.backupFile()) == backupBefore);
        }
        // The in-memory list, the name at index 1 and the current index all stay as they were
        // before the failure.
        EXPECT_EQ (bank.getPrograms().size(), listBefore.size());
        EXPECT_EQ (bank.getProgramName (1), listBefore[1].name);
        EXPECT_EQ (bank.getCurrentProgramIndex(), 2);
        EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3)
            << "bank, backup and lock file: no temporary file is left behind";
    }
}

TEST (ProgramBankWriteFailures, ANearlyFullDiskKeepsBankAndBackupWhole)
{
    // The factory bank is 12.6 kB, a bank with one more program 15.6 kB, the
    // first start's backup 2.5 kB; the file system counts whole 4 kB pages.
    const struct
    {
        const char* what;
        juce::int64 freeBytes;
        std::function<bool (ProgramBank&)> operation;
        // At 16384 free bytes, growing the backup from 2.5 kB (one page) to 12.6 kB (four pages)
        // leaves at most one page free. That is too little for the 15.6 kB new bank's four pages,
        // so the backup ends up equal to the bank's previous bytes.
        bool backupChanged; // the backup step succeeded, the write after it did not
    } cases[] = {
        { "store, backup does not fit", 4096, [] (ProgramBank& b) { return b.saveProgram ("New") != -1; }, false },
        { "store, bank does not fit", 16384, [] (ProgramBank& b) { return b.saveProgram ("New") != -1; }, true },
        { "overwrite", 4096, [] (ProgramBank& b) { return b.saveProgram ("Go fuzzy") != -1; }, false },
        { "rename", 4096, [] (ProgramBank& b) { return b.setProgramAttribute (1, "Name", "Renamed"); }, false },
        { "delete", 4096, [] (ProgramBank& b) { return b.deleteProgram (1); }, false },
        { "factory restore", 4096, [] (ProgramBank& b) { return b.restoreFactoryBank(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a small file system of its own, so filling it affects nothing else.
        kestrum::test::ScopedSmallFileSystem disk (256);

        if (! disk.isMounted())
            GTEST_SKIP() << "mounting a small tmpfs needs root";

        Instance instance (disk.getFolder());
        auto& bank = instance.start();
        bank.loadProgram (2);
        const auto bankBefore = bytesOf (instance.bankFile());
        const auto backupBefore = bytesOf (instance.backupFile());
        // Free space is cut only after the start, so the start writes its files normally and only
        // the operation meets the full disk.
        disk.leaveFreeBytes (c.freeBytes);

        EXPECT_FALSE (c.operation (bank));

        EXPECT_TRUE (bytesOf (instance.bankFile()) == bankBefore);
        EXPECT_TRUE (bytesOf (instance.backupFile()) == (c.backupChanged ? bankBefore : backupBefore));
        EXPECT_EQ (bank.getPrograms().size(), 5);
        EXPECT_EQ (bank.getCurrentProgramIndex(), 2);
        EXPECT_EQ (disk.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4)
            << "bank, backup, lock file and filler: no temporary file is left behind";
    }
}

TEST (ProgramBankWriteFailures, AStartOnAFullDiskLosesNothingAndTheNextStartRecovers)
{
    kestrum::test::ScopedSmallFileSystem disk (256);

    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";

    const auto folder = disk.getFolder();
    const auto backup = bankText ("  <Program ID=\"0\" Name=\"Mine\"/>\r\n");
    const juce::String truncated = "<Kestrum><Program ID=\"0\" Name=\"Mi";
    ASSERT_TRUE (folder.getChildFile ("Kestrum.programs").replaceWithText (truncated));
    ASSERT_TRUE (folder.getChildFile ("Kestrum.programs.bak").replaceWithText (backup));
    // There are no free bytes at all before the start.
    disk.leaveFreeBytes (0);

    {
        // Moving the unreadable bank aside needs no room; writing the backup's
        // bank in its place does, and fails, as do the stores that follow.
        Instance instance (folder);
        auto& bank = instance.start();
        // Nothing could be written in place of the moved bank, so this instance lists no programs
        // and its store fails.
        EXPECT_EQ (bank.getPrograms().size(), 0);
        EXPECT_EQ (bank.saveProgram ("New"), -1);
    }

    // Once that instance is gone, the bank file is absent, its text is kept aside and the backup
    // is intact.
    EXPECT_EQ (folder.getChildFile ("Kestrum.programs.unreadable").loadFileAsString(), truncated);
    EXPECT_EQ (folder.getChildFile ("Kestrum.programs.bak").loadFileAsString(), backup);
    EXPECT_FALSE (folder.getChildFile ("Kestrum.programs").exists());

    // Removing the filler file gives the space back, so the next start can put the backup's bank
    // in place.
    ASSERT_TRUE (folder.getChildFile ("filler").deleteFile());
    Instance next (folder);
    auto& bank = next.start();
    ASSERT_EQ (bank.getPrograms().size(), 1);
    EXPECT_EQ (bank.getProgramName (0), "Mine");
    EXPECT_EQ (folder.getChildFile ("Kestrum.programs").loadFileAsString(), backup);
}

TEST (ProgramBankWriteFailures, ABackupThatCannotBeReplacedStopsStoreAndRestore)
{
    TemporaryFolder temp;
    Instance instance (temp.getFolder());
    auto& bank = instance.start();
    const auto bankBefore = bytesOf (instance.bankFile());

    // The backup's place is taken by a folder with something in it.
    ASSERT_TRUE (instance.backupFile().deleteFile());
    // A directory with a file inside sits at the backup path, so the backup can neither be
    // overwritten nor simply removed.
    ASSERT_TRUE (instance.backupFile().getChildFile ("keep.txt").create().wasOk());

    // Both operations that back up first fail, leaving the bank and the list as they were.
    EXPECT_EQ (bank.saveProgram ("New"), -1);
    EXPECT_FALSE (bank.restoreFactoryBank());
    EXPECT_TRUE (bytesOf (instance.bankFile()) == bankBefore);
    EXPECT_EQ (bank.getPrograms().size(), 5);

    // Deleting and renaming make no backup and still work.
    EXPECT_TRUE (bank.setProgramAttribute (0, "Name", "Renamed"));
    EXPECT_TRUE (bank.deleteProgram (4));
}

TEST (ProgramBankWriteFailures, AVanishedFolderMakesTheStoreFail)
{
    TemporaryFolder temp;
    const auto folder = temp.getFolder().getChildFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    Instance instance (folder);
    auto& bank = instance.start();
    bank.loadProgram (0);

    // The whole settings folder disappears after the start and the first load.
    ASSERT_TRUE (folder.deleteRecursively());

    EXPECT_EQ (bank.saveProgram ("New"), -1);
    EXPECT_FALSE (bank.restoreFactoryBank());
    EXPECT_EQ (bank.getPrograms().size(), 5);
    EXPECT_FALSE (folder.exists());
    // loadProgram reads the bank file, so it fails now, and the current index stays at 0 from the
    // earlier load.
    EXPECT_FALSE (bank.loadProgram (1));
    EXPECT_EQ (bank.getCurrentProgramIndex(), 0);
}

//==============================================================================
TEST (ProgramBankSharedFolder, InstancesInOneProcessStoringFromSeveralThreadsKeepEveryProgram)
{
    // Instances of one host process, each storing on a thread of its own: each
    // has a bank lock of its own, and only the folder's lock keeps their
    // read-change-writes apart.
    constexpr int numInstances = 4, storesEach = 8;
    TemporaryFolder temp;
    const auto folder = temp.getFolder();

    // Every instance is started before any thread runs, so all of them begin from the factory bank
    // with a list ending at id 4.
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (std::make_unique<Instance> (folder));
        instances.back()->start();
    }

    std::vector<std::vector<int>> results ((size_t) numInstances);
    std::vector<std::thread> threads;
    for (int i = 0; i < numInstances; ++i)
    {
        // i is copied, while results and instances are shared by reference; each thread touches
        // only its own slot.
        threads.emplace_back ([&, i] {
            for (int n = 0; n < storesEach; ++n)
                results[(size_t) i].push_back (instances[(size_t) i]->processor.getBank().saveProgram (
                    "I" + juce::String (i) + "-" + juce::String (n)));
        });
    }
    for (auto& t : threads)
        t.join();

    const auto root = parse (folder.getChildFile ("Kestrum.programs"));
    ASSERT_NE (root, nullptr);
    juce::StringArray names;
    for (auto* program : root->getChildIterator())
        names.add (program->getStringAttribute ("Name"));

    // Every store must succeed, and its name must be in the final file.
    for (int i = 0; i < numInstances; ++i)
        for (int n = 0; n < storesEach; ++n)
        {
            EXPECT_GE (results[(size_t) i][(size_t) n], 0);
            EXPECT_TRUE (names.contains ("I" + juce::String (i) + "-" + juce::String (n)));
        }
    // Five factory programs plus one per store shows that no store overwrote another instance's
    // append.
    EXPECT_EQ (names.size(), 5 + numInstances * storesEach);

    // The lock is a file of its own beside the bank, empty; the bank and
    // backup are never locked themselves.
    const auto lockFile = instances.front()->processor.getBank().getLockFile();
    EXPECT_EQ (lockFile, folder.getChildFile ("Kestrum.programs.lock"));
    EXPECT_TRUE (lockFile.existsAsFile());
    EXPECT_EQ (lockFile.getSize(), 0);
}

TEST (ProgramBankSharedFolder, WithoutALockFileTheBankIsReadAndListedAndOnlyWritesFail)
{
    const struct
    {
        const char* what;
        // Puts something at the lock path that is not a regular file.
        std::function<void (const juce::File&)> makeLockPath;
    } cases[] = {
        { "a folder", [] (const juce::File& lock) { lock.createDirectory(); } },
        { "a FIFO", [] (const juce::File& lock) { ::mkfifo (lock.getFullPathName().toRawUTF8(), 0644); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // On a bank the first start wrote: read and listed, every write fails
        // at once and changes nothing.
        {
            TemporaryFolder temp;
            Instance first (temp.getFolder());
            // The first start leaves a lock file, which is swapped for a folder or a FIFO before a
            // second instance starts.
            const auto lockFile = first.start().getLockFile();
            ASSERT_TRUE (lockFile.deleteFile());
            c.makeLockPath (lockFile);
            const auto bankBefore = bytesOf (first.bankFile());
            const auto backupBefore = bytesOf (first.backupFile());

            Instance instance (temp.getFolder());
            auto& bank = instance.start();
            ASSERT_EQ (bank.getPrograms().size(), 5);
            EXPECT_EQ (bank.getProgramName (3), "Go fuzzy");
            EXPECT_TRUE (bank.loadProgram (3));
            // This is program 3's drawbar value from the factory bank, showing the load took
            // effect.
            EXPECT_EQ (instance.processor.value ("sld_DB_8"), 0.0f);

            EXPECT_EQ (bank.saveProgram ("New"), -1);
            EXPECT_EQ (bank.saveProgram ("Go fuzzy"), -1);
            EXPECT_FALSE (bank.deleteProgram (1));
            EXPECT_FALSE (bank.setProgramAttribute (1, "Name", "Renamed"));
            EXPECT_FALSE (bank.restoreFactoryBank());
            // Reloading the bank only reads, so it still succeeds.
            EXPECT_TRUE (bank.loadBank());

            EXPECT_TRUE (bytesOf (instance.bankFile()) == bankBefore);
            EXPECT_TRUE (bytesOf (instance.backupFile()) == backupBefore);
            EXPECT_EQ (bank.getPrograms().size(), 5);
            EXPECT_EQ (bank.getCurrentProgramIndex(), 3);
        }

        // On an empty folder: nothing to list, nothing written.
        {
            TemporaryFolder temp;
            c.makeLockPath (temp.getFolder().getChildFile ("Kestrum.programs.lock"));
            Instance instance (temp.getFolder());
            auto& bank = instance.start();
            EXPECT_EQ (bank.getNumPrograms(), 0);
            EXPECT_EQ (bank.getCurrentProgramName(), "PROGRAMS NOT LOADED!");
            // Only the object at the lock path is in the folder: no bank, backup or factory bank
            // was written.
            EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        }
    }
}

TEST_F (ProgramBankTest, AProgramChangeNeverWaitsForTheFolderLock)
{
    // Another instance holds the folder's lock (a store under way): a MIDI
    // program change on the audio thread reads the bank all the same.
    auto& bank = start();
    // A second lock object on the same lock file, held from this thread, plays the part of another
    // instance's store.
    SharedFileLock anotherInstance (bank.getLockFile());
    // enter(0) must succeed at once, because the test needs the lock actually held while the other
    // thread runs.
    ASSERT_TRUE (anotherInstance.enter (0));

    bool loaded = false;
    int listed = 0;
    double milliseconds = 0;
    std::thread audio ([&] {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        loaded = bank.loadProgram (3);
        listed = bank.getNumPrograms();
        milliseconds = juce::Time::getMillisecondCounterHiRes() - started;
    });
    audio.join();
    // The lock is released only after the audio thread has finished, so it was held the whole
    // time.
    anotherInstance.exit();

    EXPECT_TRUE (loaded);
    EXPECT_EQ (listed, 5);
    EXPECT_EQ (processor.value ("sld_DB_8"), 0.0f);
    EXPECT_LT (milliseconds, ProgramBank::lockTimeoutMilliseconds) << "it did not wait for the lock";
}

//==============================================================================
TEST (ProgramBankLoading, StoredValuesAreAppliedClampedAndOnlyWhenTheyAreNumbers)
{
    const struct
    {
        const char* what;
        const char* parameterElement; // for sld_DelayTime, empty for none
        float expected;
    } cases[] = {
        { "no element", "", 0.3f },
        { "a value", "<Parameter ID=\"sld_DelayTime\" Name=\"Delay Time\" Value=\"0.25\"/>", 0.25f },
        { "text-valued entry", "<Parameter ID=\"sld_DelayTime\" Name=\"Delay Time\" Value=\"-1\"/>", 0.3f },
        { "negative", "<Parameter ID=\"sld_DelayTime\" Value=\"-0.5\"/>", 0.3f },
        { "no value", "<Parameter ID=\"sld_DelayTime\" Name=\"Delay Time\"/>", 0.0f },
        { "above one", "<Parameter ID=\"sld_DelayTime\" Value=\"2.5\"/>", 1.0f },
        { "beyond single precision", "<Parameter ID=\"sld_DelayTime\" Value=\"1e39\"/>", 0.3f },
        { "beyond double precision", "<Parameter ID=\"sld_DelayTime\" Value=\"1e400\"/>", 0.3f },
        { "not a number", "<Parameter ID=\"sld_DelayTime\" Value=\"nan\"/>", 0.3f },
        { "infinite", "<Parameter ID=\"sld_DelayTime\" Value=\"inf\"/>", 0.3f },
        { "other tag, same id", "<parameter ID=\"sld_DelayTime\" Value=\"0.125\"/>", 0.125f },
        { "last one wins", "<Parameter ID=\"sld_DelayTime\" Value=\"0.5\"/><Parameter ID=\"sld_DelayTime\" Value=\"0.75\"/>", 0.75f },
    };

    // Each bank holds one program with the case's delay-time element, if any, followed by a volume
    // entry. The processor's delay time is 0.3 before the load, so an expected 0.3 means the entry
    // was ignored. Entries marked text-valued by -1 are ignored, and so are negative, NaN,
    // infinite and out-of-float-range values. 2.5 is clamped to 1, and a missing Value reads as 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        Instance instance (temp.getFolder());
        instance.bankFile().replaceWithText (bankText (juce::String ("<Program ID=\"0\" Name=\"p\">") + c.parameterElement
                                                       + "<Parameter ID=\"sld_Volume\" Value=\"0.5\"/></Program>"));
        auto& bank = instance.start();
        instance.processor.set ("sld_DelayTime", 0.3f);
        // Drains the notifications from the setup so only those from the load are checked below.
        instance.processor.takeNotifiedValues();

        EXPECT_TRUE (bank.loadProgram (0));
        EXPECT_NEAR (instance.processor.value ("sld_DelayTime"), c.expected, 1.0e-6f);
        EXPECT_EQ (instance.processor.value ("sld_Volume"), 0.5f);
        EXPECT_EQ (instance.processor.value ("sld_Pedal"), 1.0f) << "parameters the program does not mention keep their values";

        // Every value the load passes to the processor must be finite and lie between 0 and 1.
        for (const auto& [index, value] : instance.processor.takeNotifiedValues())
        {
            EXPECT_TRUE (std::isfinite (value)) << index;
            EXPECT_GE (value, 0.0f) << index;
            EXPECT_LE (value, 1.0f) << index;
        }
    }
}

TEST (ProgramBankLoading, ProgramElementsAreReadAndFoundByTheirIds)
{
    TemporaryFolder temp;
    Instance instance (temp.getFolder());
    // Ids, favourites and tags vary here. "07" sorts as 7, and two programs share id 2. The
    // Favorite texts yes, True and " 1" read as true, while no, empty and 0 read as false. The
    // lower-case program tag is not listed.
    instance.bankFile().replaceWithText (bankText (
        "<Program ID=\"07\" Name=\"padded\"><Parameter ID=\"sld_Volume\" Value=\"0.1\"/></Program>"
        "<Program ID=\"2\" Name=\"first two\" Favorite=\"yes\"><Parameter ID=\"sld_Volume\" Value=\"0.2\"/>"
        "<parameter ID=\"sld_Pedal\" Value=\"0.4\"/><Other ID=\"sld_DB_8\" Value=\"0.6\"/></Program>"
        "<Program ID=\"2\" Name=\"second two\" Favorite=\"True\"><Parameter ID=\"sld_Volume\" Value=\"0.3\"/></Program>"
        "<Program ID=\"1\" Name=\"one\" Description=\"d\" Favorite=\" 1\" ProgramChange=\"12\"/>"
        "<Program ID=\"3\" Name=\"three\" Favorite=\"no\"/>"
        "<Program ID=\"4\" Name=\"four\" Favorite=\"\"/>"
        "<Program ID=\"5\" Name=\"five\" Favorite=\"0\"/>"
        "<program ID=\"6\" Name=\"not a program\"/>"));
    auto& bank = instance.start();

    const auto programs = bank.getPrograms();
    ASSERT_EQ (programs.size(), 7);
    const char* const names[] = { "one", "first two", "second two", "three", "four", "five", "padded" };
    const bool favourites[] = { true, true, true, false, false, false, false };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (programs[i].name, names[i]);
        EXPECT_EQ (programs[i].favorite, favourites[i]) << names[i];
    }

    EXPECT_EQ (programs[0].description, "d");
    EXPECT_EQ (programs[0].programChange, 12);
    EXPECT_EQ (programs[3].programChange, 0) << "a missing ProgramChange reads as 0";
    EXPECT_EQ (programs[1].parameters.size(), 1) << "only Parameter children are entries";

    // Both programs with id 2 load the first element with that id.
    EXPECT_TRUE (bank.loadProgram (2));
    EXPECT_NEAR (instance.processor.value ("sld_Volume"), 0.2f, 1.0e-6f);
    EXPECT_NEAR (instance.processor.value ("sld_Pedal"), 0.4f, 1.0e-6f) << "applied by id whatever the tag";
    EXPECT_NEAR (instance.processor.value ("sld_DB_8"), 0.6f, 1.0e-6f);
    EXPECT_EQ (bank.getCurrentProgramIndex(), 2);

    // Deleting either of them removes the first element with that id.
    EXPECT_TRUE (bank.deleteProgram (2));
    // Only the first element with id 2 is removed from the file.
    EXPECT_FALSE (instance.bankFile().loadFileAsString().contains ("first two"));
    EXPECT_TRUE (instance.bankFile().loadFileAsString().contains ("second two"));
    ASSERT_EQ (bank.getPrograms().size(), 6);

    // "07" is not the id 7.
    EXPECT_FALSE (bank.loadProgram (5));
    // After the delete, index 5 is the padded program. The file lookup looks for ID text "7",
    // finds none, and so the load and delete fail and the current index stays at 2.
    EXPECT_EQ (bank.getCurrentProgramIndex(), 2);
    EXPECT_FALSE (bank.deleteProgram (5));
    // Index 6 is past the six programs.
    EXPECT_FALSE (bank.loadProgram (6));
    EXPECT_FALSE (bank.loadProgram (-1));
}

TEST_F (ProgramBankTest, AChangedDisplayNameAddsAnElementWhoseValueWins)
{
    // The stored element's Name differs from the table's display name.
    bankFile().replaceWithText (bankText ("<Program ID=\"0\" Name=\"p\"><Parameter ID=\"sld_Volume\" Name=\"Old Volume\" Value=\"0.1\"/></Program>"));
    auto& bank = start();
    processor.set ("sld_Volume", 0.6f);

    EXPECT_EQ (bank.saveProgram ("p"), 0) << "nothing is current: the stored program's index, not a failure";

    const auto root = parse (bankFile());
    const auto* program = root->getChildElement (0);
    // The old element is kept and a full set of table rows follows it, so the program has one
    // extra child.
    ASSERT_EQ (program->getNumChildElements(), kNumParameters + 1);
    EXPECT_EQ (program->getChildElement (0)->getStringAttribute ("Value"), "0.1");
    EXPECT_EQ (program->getChildElement (1)->getStringAttribute ("Name"), "Volume");

    processor.set ("sld_Volume", 0.2f);
    // On load the later element wins, so the volume reads 0.6 from the store, not the old 0.1.
    EXPECT_TRUE (bank.loadProgram (0));
    EXPECT_NEAR (processor.value ("sld_Volume"), 0.6f, 1.0e-6f);
}

TEST_F (ProgramBankTest, TextValuesTravelThroughTheirBindings)
{
    auto& bank = start();
    juce::String text = "first text", received;
    // The binding supplies text for sld_DelayTime when storing and receives it when loading.
    bank.addStringValueBinding ({ "sld_DelayTime", [&] { return text; }, [&] (const juce::String& t) { received = t; } });

    bank.loadProgram (0);
    processor.set ("sld_DelayTime", 0.3f);
    ASSERT_EQ (bank.saveProgram ("With text"), 5);

    const auto root = parse (bankFile());
    const auto* program = programWithId (*root, 5);
    // Child 26 is the delay time's row in table order.
    const auto* entry = program->getChildElement (26);
    EXPECT_EQ (entry->getStringAttribute ("ID"), "sld_DelayTime");
    EXPECT_EQ (attributeNames (*entry).joinIntoString (","), "ID,Name,Value,ValueString");
    // A bound entry writes Value as -1 and carries its text in ValueString.
    EXPECT_EQ (entry->getStringAttribute ("Value"), "-1");
    EXPECT_EQ (entry->getStringAttribute ("ValueString"), "first text");

    processor.set ("sld_DelayTime", 0.9f);
    EXPECT_TRUE (bank.loadProgram (5));
    EXPECT_EQ (received, "first text");
    EXPECT_NEAR (processor.value ("sld_DelayTime"), 0.9f, 1.0e-6f) << "a text-valued entry sets no float";

    // The state carries it too.
    text = "state text";
    // getStateAsXml asks the binding again, so the new text appears in the state.
    const auto state = bank.getStateAsXml();
    EXPECT_TRUE (state.contains ("ValueString=\"state text\""));
    received.clear();
    bank.setStateFromXml (state);
    EXPECT_EQ (received, "state text");
}

//==============================================================================
TEST_F (ProgramBankTest, ProgramLoadsOnAnotherThreadNeverOverlapBankEdits)
{
    auto& bank = start();
    std::atomic<bool> running { true };
    std::atomic<int> loads { 0 };

    // The audio thread keeps loading by index modulo the current count while the main thread
    // stores, renames, deletes and restores.
    std::thread audio ([&] {
        while (running)
        {
            const auto count = bank.getNumPrograms();
            bank.loadProgram (count > 0 ? loads % count : 0);
            ++loads;
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        processor.set ("sld_Volume", (float) i / 40.0f);
        // Three names rotate, so the stores both append and overwrite.
        EXPECT_GE (bank.saveProgram ("Stress " + juce::String (i % 3)), 0);
        EXPECT_TRUE (bank.setProgramAttribute (0, "Name", "Renamed " + juce::String (i)));
        if (i % 10 == 9)
        {
            // Every tenth round deletes the last program and then restores the factory bank.
            EXPECT_TRUE (bank.deleteProgram (bank.getNumPrograms() - 1));
            EXPECT_TRUE (bank.restoreFactoryBank());
        }
    }

    running = false;
    audio.join();

    EXPECT_GT (loads.load(), 0);
    EXPECT_NE (parse (bankFile()), nullptr);
    // The last round ends with a restore, which leaves five programs.
    EXPECT_EQ (bank.getPrograms().size(), 5);
}

//==============================================================================
TEST_F (ProgramBankTest, StoredValuesArePrintedInJucesDecimalForm)
{
    // The printed texts of parameter values, as the bank file carries them. (The
    // parameters step by 0.001, so 0.005 is held as 0.001f * 5, one step of
    // single precision above the nearest float to 0.005.)
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        { 0.8f, "0.800000011920929" }, { 0.045f, "0.04500000178813934" }, { 0.005f, "0.005000000353902578" },
        { 0.0f, "0.0" },               { 1.0f, "1.0" },                   { 0.5f, "0.5" },
    };

    auto& bank = start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Each value is stored into id 5: the first pass appends "Printed", and the later passes
        // overwrite it.
        processor.set ("sld_DelayTime", c.value);
        const auto held = processor.value ("sld_DelayTime");
        ASSERT_GE (bank.saveProgram ("Printed"), 0);

        const auto root = parse (bankFile());
        ASSERT_NE (root, nullptr);
        const auto* stored = programWithId (*root, 5);
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (valueIn (*stored, "sld_DelayTime"), c.text);

        // Reading the text back gives the same single-precision value.
        processor.set ("sld_DelayTime", 0.3f);
        ASSERT_TRUE (bank.loadProgram (5));
        EXPECT_EQ (processor.value ("sld_DelayTime"), held);
    }
}

TEST_F (ProgramBankTest, StoringAnUnchangedFactoryProgramKeepsTheFactoryBytes)
{
    auto& bank = start();

    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE (index);
        ASSERT_TRUE (bank.loadProgram (index));
        // Overwriting each unchanged factory program under its own name must reproduce the file
        // byte for byte, which requires the same element order and the same value texts.
        EXPECT_EQ (bank.saveProgram (bank.getProgramName (index)), index);
        EXPECT_TRUE (bytesOf (bankFile()) == factoryBytes());
    }
}
