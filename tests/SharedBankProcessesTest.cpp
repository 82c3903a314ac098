// The bank shared by instances in several processes: each client is the
// built KestrumBankClient (tests/sharedbank), a process of its own with the
// real processor and bank, on the settings folder of one temporary home.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "BankTestProcessor.h"
#include "TestSupport.h"
#include "core/EmbeddedResources.h"
#include "core/ProgramBank.h"
#include "core/SettingsFolder.h"

#include <map>
#include <memory>
#include <thread>
#include <vector>

using kestrum::test::BankTestProcessor;
using kestrum::test::bytesOf;
using kestrum::test::generousDeadlineMs;
using kestrum::test::ScopedTemporaryHome;
using kestrum::test::waitFor;

namespace
{
/** What one client printed. */
struct ClientReport
{
    int exitCode = -1;
    bool done = false;
    juce::String bankPath;
    std::vector<std::pair<juce::String, int>> stores; // name, index (-1 failed)
    juce::StringArray programs;                        // its list at the end
    juce::String output;
};

/** Client processes started on one go file; they create a ready file each
    before they wait for it. */
class Clients
{
public:
    explicit Clients (const juce::File& folder) : goFile (folder.getChildFile ("go")) {}

    ~Clients()
    {
        for (auto& process : processes)
            if (process->isRunning())
                process->kill();
    }

    juce::ChildProcess& start (const juce::StringArray& commandAndArguments, bool waitsForGo = true)
    {
        juce::StringArray args { KESTRUM_BANK_CLIENT, waitsForGo ? goFile.getFullPathName() : juce::String ("-") };
        args.addArray (commandAndArguments);

        processes.push_back (std::make_unique<juce::ChildProcess>());
        EXPECT_TRUE (processes.back()->start (args, juce::ChildProcess::wantStdOut)) << args.joinIntoString (" ");
        return *processes.back();
    }

    /** Lets the clients go once every one of them is waiting for the go file. */
    bool releaseTogether()
    {
        const auto readyFiles = [this] {
            return goFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, goFile.getFileName() + ".ready-*");
        };
        const bool allReady = waitFor ([&] { return readyFiles() >= (int) processes.size(); });
        goFile.create();
        return allReady;
    }

    std::vector<ClientReport> finish()
    {
        std::vector<ClientReport> reports;

        for (auto& process : processes)
            reports.push_back (finish (*process));

        return reports;
    }

    static ClientReport finish (juce::ChildProcess& process)
    {
        ClientReport report;
        EXPECT_TRUE (process.waitForProcessToFinish (4 * generousDeadlineMs)) << "a client did not end";

        report.output = process.readAllProcessOutput();
        report.exitCode = (int) process.getExitCode();

        for (const auto& line : juce::StringArray::fromLines (report.output))
        {
            if (line.startsWith ("bank "))
                report.bankPath = line.fromFirstOccurrenceOf (" ", false, false);
            else if (line.startsWith ("stored "))
                report.stores.emplace_back (line.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false),
                                            line.fromLastOccurrenceOf (" ", false, false).getIntValue());
            else if (line.startsWith ("program "))
                report.programs.add (line.fromFirstOccurrenceOf (" ", false, false));
            else if (line == "done")
                report.done = true;
        }

        return report;
    }

private:
    juce::File goFile;
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
};

juce::MemoryBlock factoryBytes()
{
    int size = 0;
    const auto* data = getEmbeddedResource ("FactoryBank_xml", size);
    return juce::MemoryBlock (data, (size_t) juce::jmax (0, size));
}

/** The names of the bank file's programs in the order of their ids, as a list shows them. */
juce::StringArray programNamesOf (const juce::File& bankFile)
{
    juce::StringArray names;
    const auto root = juce::parseXML (bankFile);

    if (root == nullptr)
        return names;

    std::multimap<int, juce::String> byId;
    for (auto* program : root->getChildWithTagNameIterator ("Program"))
        byId.emplace (program->getIntAttribute ("ID"), program->getStringAttribute ("Name"));

    for (const auto& entry : byId)
        names.add (entry.second);

    return names;
}

juce::StringArray factoryProgramNames()
{
    return { "Kestrum in the house", "Kestrum fire", "The believer", "Go fuzzy", "Have fun with drawbars!" };
}
} // namespace

TEST (SharedBankProcesses, StoresFromSeveralProcessesAtOnceAreAllKept)
{
    ScopedTemporaryHome home;
    const auto folder = getSettingsFolder();
    const auto bankFile = folder.getChildFile ("Kestrum.programs");
    const auto backupFile = folder.getChildFile ("Kestrum.programs.bak");
    constexpr int numClients = 4, storesEach = 10;

    {
        Clients first (home.getHome());
        first.start ({ "start" }, false);
        const auto report = first.finish().front();
        ASSERT_TRUE (report.done) << report.output;
        ASSERT_EQ (report.programs, factoryProgramNames());
    }

    Clients clients (home.getHome());
    for (int k = 0; k < numClients; ++k)
        clients.start ({ "store", "P" + juce::String (k), juce::String (storesEach) });
    ASSERT_TRUE (clients.releaseTogether());
    const auto reports = clients.finish();

    juce::StringArray reportedStored;
    int failed = 0;

    for (const auto& report : reports)
    {
        EXPECT_TRUE (report.done) << report.output;
        EXPECT_EQ (report.exitCode, 0);
        EXPECT_EQ (report.bankPath, bankFile.getFullPathName());
        EXPECT_EQ ((int) report.stores.size(), storesEach) << report.output;

        for (const auto& [name, index] : report.stores)
        {
            if (index < 0)
            {
                ++failed;
                continue;
            }

            reportedStored.add (name);
            EXPECT_TRUE (report.programs.contains (name)) << name << ": the storing instance lists it";
        }
    }

    const auto inBank = programNamesOf (bankFile);

    for (const auto& name : reportedStored)
        EXPECT_TRUE (inBank.contains (name)) << name << " was reported stored";

    EXPECT_EQ (inBank.size(), factoryProgramNames().size() + reportedStored.size()) << "nothing lost, nothing twice";
    EXPECT_EQ (failed, 0) << "no store waits out the lock for " << numClients << " processes";

    // The backup is the bank as it was before the last store: the bank without
    // the program that store appended (the largest id), byte for byte.
    auto root = juce::parseXML (bankFile);
    ASSERT_NE (root, nullptr);
    juce::XmlElement* last = nullptr;
    for (auto* program : root->getChildWithTagNameIterator ("Program"))
        if (last == nullptr || program->getIntAttribute ("ID") > last->getIntAttribute ("ID"))
            last = program;
    ASSERT_NE (last, nullptr);
    root->removeChildElement (last, true);

    juce::MemoryOutputStream bankBeforeTheLastStore;
    root->writeTo (bankBeforeTheLastStore, juce::XmlElement::TextFormat());
    EXPECT_TRUE (bytesOf (backupFile) == bankBeforeTheLastStore.getMemoryBlock());
}

TEST (SharedBankProcesses, InstancesStartingTogetherOnAnEmptyFolderAllListTheFactoryBank)
{
    // A song with several instances opened on a new machine, in a host that
    // runs each instance in a process of its own.
    constexpr int numClients = 8, rounds = 3;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        ScopedTemporaryHome home;
        const auto folder = getSettingsFolder();

        Clients clients (home.getHome());
        for (int k = 0; k < numClients; ++k)
            clients.start ({ "start" });
        ASSERT_TRUE (clients.releaseTogether());
        const auto reports = clients.finish();

        EXPECT_TRUE (bytesOf (folder.getChildFile ("Kestrum.programs")) == factoryBytes());
        EXPECT_EQ (programNamesOf (folder.getChildFile ("Kestrum.programs.bak")), juce::StringArray ("DEFAULT PROGRAM"));

        for (const auto& report : reports)
        {
            EXPECT_TRUE (report.done) << report.output;
            EXPECT_EQ (report.exitCode, 0);
            EXPECT_EQ (report.bankPath, folder.getChildFile ("Kestrum.programs").getFullPathName());
            EXPECT_EQ (report.programs, factoryProgramNames()) << report.output;
        }
    }
}

TEST (SharedBankProcesses, AProcessKilledWhileItHoldsTheLockBlocksNobody)
{
    ScopedTemporaryHome home;
    const auto folder = getSettingsFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto bankFile = folder.getChildFile ("Kestrum.programs");
    const auto backupFile = folder.getChildFile ("Kestrum.programs.bak");

    BankTestProcessor processor;
    auto& bank = processor.createBank (folder);
    ASSERT_EQ (bank.getNumPrograms(), 5);
    const auto bankBefore = bytesOf (bankFile);
    const auto backupBefore = bytesOf (backupFile);

    Clients clients (home.getHome());
    auto& holder = clients.start ({ "hold" });
    ASSERT_TRUE (waitFor ([&] { return home.getHome().getChildFile ("go.held").exists(); }));

    // While a stuck process holds the lock, a store waits out the lock and
    // fails as any failed write does, and an instance starting meanwhile reads
    // and lists the bank; neither writes anything. Both wait at once.
    int storeResult = 0;
    juce::int64 storeMilliseconds = 0;
    std::thread storing ([&] {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        storeResult = bank.saveProgram ("While held");
        storeMilliseconds = (juce::int64) (juce::Time::getMillisecondCounterHiRes() - started);
    });

    BankTestProcessor starting;
    auto& startedMeanwhile = starting.createBank (folder);
    storing.join();

    EXPECT_EQ (storeResult, -1);
    EXPECT_GE (storeMilliseconds, ProgramBank::lockTimeoutMilliseconds - 100) << "it waited for the holder";
    EXPECT_EQ (startedMeanwhile.getNumPrograms(), 5);
    EXPECT_TRUE (startedMeanwhile.loadProgram (3));
    EXPECT_TRUE (bytesOf (bankFile) == bankBefore);
    EXPECT_TRUE (bytesOf (backupFile) == backupBefore);
    EXPECT_EQ (bank.getNumPrograms(), 5);

    ASSERT_TRUE (holder.kill()); // SIGKILL: the process has no chance to let go itself
    ASSERT_TRUE (holder.waitForProcessToFinish (generousDeadlineMs));

    // A store fails only after waiting out the lock: this one got it.
    EXPECT_EQ (bank.saveProgram ("After the kill"), 5);
    EXPECT_EQ (programNamesOf (bankFile)[5], "After the kill");
    EXPECT_TRUE (bytesOf (backupFile) == bankBefore);
}
