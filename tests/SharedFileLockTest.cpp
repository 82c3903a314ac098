#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "TestSupport.h"
#include "core/SharedFileLock.h"
#include "core/SystemFileLock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <vector>

using kestrum::test::TemporaryFolder;

namespace
{
using Clock = std::chrono::steady_clock;

long long millisecondsSince (Clock::time_point start)
{
    return (long long) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

/** Runs enter() with this timeout on a thread of its own (a thread of this
    process that holds nothing); returns whether it got the lock, and exits
    again when it did. */
bool enterFromAnotherThread (SharedFileLock& lock, int timeoutMilliseconds)
{
    bool held = false;
    std::thread other ([&] {
        held = lock.enter (timeoutMilliseconds);
        if (held)
            lock.exit();
    });
    other.join();
    return held;
}
} // namespace

TEST (SharedFileLock, OneHolderAtATimeAmongThreadsAndObjectsOfOneProcess)
{
    // Each thread has an object of its own on the same lock file, as instances
    // of the plug-in in one host process have, and enters again while it holds.
    TemporaryFolder temp;
    const auto lockFile = temp.getFolder().getChildFile ("Kestrum.programs.lock");
    constexpr int numThreads = 4, rounds = 200;

    std::atomic<int> inside { 0 }, overlaps { 0 }, entered { 0 }, refused { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&] {
            SharedFileLock lock (lockFile);

            for (int i = 0; i < rounds; ++i)
            {
                if (! lock.enter (kestrum::test::generousDeadlineMs))
                {
                    ++refused;
                    continue;
                }

                if (++inside > 1)
                    ++overlaps;

                EXPECT_TRUE (lock.enter (0)) << "the holding thread enters again at once";
                std::this_thread::yield();
                lock.exit();

                --inside;
                ++entered;
                lock.exit();
            }
        });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (refused.load(), 0);
    EXPECT_EQ (entered.load(), numThreads * rounds);
    EXPECT_EQ (overlaps.load(), 0);
    EXPECT_TRUE (lockFile.existsAsFile()) << "the lock file stays once made";
    EXPECT_EQ (lockFile.getSize(), 0);
}

TEST (SharedFileLock, AWaitEndsAtItsTimeoutAndTheLockIsFreeOnceTheHolderLeavesAsOftenAsItEntered)
{
    TemporaryFolder temp;
    const auto lockFile = temp.getFolder().getChildFile ("Kestrum.programs.lock");
    SharedFileLock holder (lockFile), other (lockFile);

    ASSERT_TRUE (holder.enter (0));
    ASSERT_TRUE (holder.enter (0));

    const auto start = Clock::now();
    EXPECT_FALSE (enterFromAnotherThread (other, 300));
    EXPECT_GE (millisecondsSince (start), 300) << "it waited its time";

    holder.exit();
    EXPECT_FALSE (enterFromAnotherThread (other, 0)) << "still held once";

    // A waiter is let in when the holder leaves, not only at its timeout.
    std::atomic<bool> gotIt { false };
    std::thread waiter ([&] {
        gotIt = other.enter (kestrum::test::generousDeadlineMs);
        if (gotIt)
            other.exit();
    });
    holder.exit();
    waiter.join();
    EXPECT_TRUE (gotIt.load());

    EXPECT_TRUE (enterFromAnotherThread (holder, 0));
}

TEST (SharedFileLock, AnotherHandleOnTheFileIsExcludedAsAnotherProcessWouldBe)
{
    // The system lock alone, as another process holds it: one handle excludes
    // the other, and a handle given up frees the lock.
    TemporaryFolder temp;
    const auto lockFile = temp.getFolder().getChildFile ("Kestrum.programs.lock");
    SystemFileLock elsewhere;
    ASSERT_EQ (elsewhere.tryLock (lockFile), SystemFileLock::Result::locked);

    SharedFileLock lock (lockFile);
    const auto start = Clock::now();
    EXPECT_FALSE (lock.enter (200));
    EXPECT_GE (millisecondsSince (start), 200);

    SystemFileLock second;
    EXPECT_EQ (second.tryLock (lockFile), SystemFileLock::Result::heldElsewhere);
    EXPECT_FALSE (second.isLocked());

    elsewhere.unlock();
    ASSERT_TRUE (lock.enter (kestrum::test::generousDeadlineMs));
    EXPECT_EQ (second.tryLock (lockFile), SystemFileLock::Result::heldElsewhere);
    lock.exit();
    EXPECT_EQ (second.tryLock (lockFile), SystemFileLock::Result::locked);
}

TEST (SharedFileLock, NoLockAndNoWaitWhereNoLockFileCanBeHad)
{
    const struct
    {
        const char* what;
        std::function<juce::File (const juce::File& folder)> make; // returns the lock path
        bool stillThere;                                          // what was at the path is left as it was
    } cases[] = {
        { "a folder", [] (const juce::File& f) { auto p = f.getChildFile ("lock"); p.createDirectory(); return p; }, true },
        { "a FIFO", [] (const juce::File& f) { auto p = f.getChildFile ("lock"); ::mkfifo (p.getFullPathName().toRawUTF8(), 0644); return p; }, true },
        { "a link to a file", [] (const juce::File& f) {
              auto target = f.getChildFile ("target");
              target.replaceWithText ("mine");
              auto p = f.getChildFile ("lock");
              target.createSymbolicLink (p, true);
              return p; }, true },
        { "a link to nothing", [] (const juce::File& f) {
              auto p = f.getChildFile ("lock");
              f.getChildFile ("nowhere").createSymbolicLink (p, true);
              return p; }, true },
        { "in a missing folder", [] (const juce::File& f) { return f.getChildFile ("missing").getChildFile ("lock"); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        const auto path = c.make (temp.getFolder());
        const auto filesBefore = temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories);

        SharedFileLock lock (path);
        const auto start = Clock::now();
        EXPECT_FALSE (lock.enter (kestrum::test::generousDeadlineMs));
        EXPECT_LT (millisecondsSince (start), kestrum::test::generousDeadlineMs / 2) << "it fails without waiting";

        EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), filesBefore);
        EXPECT_EQ (path.exists() || path.isSymbolicLink(), c.stillThere);
        EXPECT_FALSE (temp.getFolder().getChildFile ("nowhere").exists()) << "nothing is made through a link";
        if (temp.getFolder().getChildFile ("target").exists())
        {
            EXPECT_EQ (temp.getFolder().getChildFile ("target").loadFileAsString(), "mine");
        }

        // A failed enter leaves nothing behind: the next one fails the same way.
        EXPECT_FALSE (enterFromAnotherThread (lock, 0));
    }
}
