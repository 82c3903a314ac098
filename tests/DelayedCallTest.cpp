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
        pumpMessages (c.idleBeforeMs); // the idle time itself is the point

        juce::Component owner;
        int runs = 0;
        juce::uint32 ranAt = 0;
        const auto start = juce::Time::getMillisecondCounter();
        DelayedCall::afterDelay (owner, c.delayMs, [&] {
            ++runs;
            ranAt = juce::Time::getMillisecondCounter();
        });

        EXPECT_EQ (runs, 0); // never synchronously
        EXPECT_TRUE (waitFor ([&] { return runs > 0; }));
        // A second run would come from the step armed again: give it the delay once more.
        pumpMessages (juce::jmax (50, c.delayMs));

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

        // A later step of a component that stays: once it ran, the first step's time has passed.
        juce::Component staying;
        bool laterRan = false;
        DelayedCall::afterDelay (staying, 250, [&laterRan] { laterRan = true; });

        pumpMessages (deleteAfterMs); // deleted while its step waits, at different points of the delay
        owner.reset();
        EXPECT_TRUE (waitFor ([&] { return laterRan; }));
        EXPECT_EQ (runs, 0);
    }
}
