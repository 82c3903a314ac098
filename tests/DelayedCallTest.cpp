#include <gtest/gtest.h>

#include <memory>

#include "widgets/DelayedCall.h"
#include "TestSupport.h"

using namespace kestrum::test;

TEST (DelayedCall, RunsOnceAndNeverBeforeItsDelay)
{
    const struct
    {
        int delayMs;
        int idleBeforeMs; // time without any timer, which can make JUCE 7.0.5 fire a new one early
    } cases[] = { { 0, 0 }, { 40, 0 }, { 150, 0 }, { 250, 250 }, { 120, 400 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.delayMs << " ms after " << c.idleBeforeMs << " ms idle");
        pumpMessages (c.idleBeforeMs);

        juce::Component owner;
        int runs = 0;
        juce::uint32 ranAt = 0;
        const auto start = juce::Time::getMillisecondCounter();
        DelayedCall::afterDelay (owner, c.delayMs, [&] {
            ++runs;
            ranAt = juce::Time::getMillisecondCounter();
        });

        EXPECT_EQ (runs, 0); // never synchronously
        const auto deadline = start + (juce::uint32) c.delayMs + 2000;
        while (runs == 0 && juce::Time::getMillisecondCounter() < deadline)
            pumpMessages (1);
        pumpMessages (50);

        EXPECT_EQ (runs, 1);
        EXPECT_GE ((int) (ranAt - start), c.delayMs);
    }
}

TEST (DelayedCall, DoesNothingOnceItsComponentIsDeleted)
{
    for (int deleteAfterMs : { 0, 30, 100 })
    {
        SCOPED_TRACE (deleteAfterMs);
        auto owner = std::make_unique<juce::Component>();
        int runs = 0;
        DelayedCall::afterDelay (*owner, 120, [&runs] { ++runs; });
        pumpMessages (deleteAfterMs);
        owner.reset();
        pumpMessages (250);
        EXPECT_EQ (runs, 0);
    }
}
