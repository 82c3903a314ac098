/*
 * Tests StereoDelay, a pair of delay lines whose level, time, feedback and spread are set by name
 * through setParameter, with the time gliding toward its target through a smoothed value. Impulse
 * tests subtract the dry input from each output and check where the wet echoes land and how large
 * they are. Other tests cover the line lengths and glide coefficient at several sample rates, the
 * scaling of each control, feedback from the right echo back into the left, the decay of the level
 * smoother, what clear resets and what it keeps, and that block processing matches per-sample
 * processing.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/StereoDelay.h"

#include <cmath>
#include <vector>

namespace
{
struct Response
{
    std::vector<float> left, right;
};

/** Feeds an impulse of 1 and then silence; returns the wet outputs (dry removed). */
Response impulseResponse (StereoDelay& delay, int samples)
{
    // Holds the wet left and right outputs, one entry per processed sample.
    Response r;

    for (int n = 0; n < samples; ++n)
    {
        const float input = n == 0 ? 1.0f : 0.0f;
        float l, rr;
        delay.processSample (input, l, rr);
        // Subtracting the input treats the dry signal as passing through unchanged, leaving only
        // the wet part.
        r.left.push_back (l - input);
        r.right.push_back (rr - input);
    }

    return r;
}

// Compares against exactly zero, so any residue, however small, counts; returns -1 if none is
// found from the given index on.
int firstNonZero (const std::vector<float>& v, int from = 0)
{
    for (int i = from; i < (int) v.size (); ++i)
        if (v[(size_t) i] != 0.0f)
            return i;

    return -1;
}

// Strict comparison keeps the earliest index on ties; an empty range returns from.
int peak (const std::vector<float>& v, int from, int to)
{
    int best = from;

    for (int i = from; i < to; ++i)
        if (std::abs (v[(size_t) i]) > std::abs (v[(size_t) best]))
            best = i;

    return best;
}

struct RateCase
{
    float sampleRate;
    // Expected length in samples of each delay line.
    int length;
    float timeSmoothing;
};

// Labels each parameterised case by its sample rate in test output.
void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class StereoDelayConstruction : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (StereoDelayConstruction, HalfSecondLinesAndQuarterSecondGlide)
{
    const auto& c = GetParam ();
    StereoDelay delay (c.sampleRate);
    EXPECT_EQ (delay.left.length, c.length);
    EXPECT_EQ (delay.right.length, c.length);
    EXPECT_NEAR (delay.timeSmoothing, c.timeSmoothing, 1e-7f);
    EXPECT_EQ (delay.level, 0.0f);
    EXPECT_EQ (delay.time, 0.0f);
    EXPECT_EQ (delay.feedback, 0.0f);
    EXPECT_EQ (delay.spread, 0.0f);
    EXPECT_EQ (delay.smoothedTime, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, StereoDelayConstruction,
                          ::testing::Values (RateCase{44100.0f, 22050, 0.9995824f},
                                             RateCase{48000.0f, 24000, 0.9996163f}, RateCase{0.0f, 22050, 0.9995824f},
                                             RateCase{-1.0f, 22050, 0.9995824f}));

TEST (StereoDelay, Controls)
{
    StereoDelay delay (44100.0f);
    // A level of 0.5 is stored as 0.25, and a feedback of 1.0 is capped at 0.95; time and spread
    // are stored as given.
    EXPECT_TRUE (delay.setParameter ("sld_DelayLevel", 0.5f));
    EXPECT_EQ (delay.level, 0.25f);
    EXPECT_TRUE (delay.setParameter ("sld_DelayTime", 0.6f));
    EXPECT_EQ (delay.time, 0.6f);
    EXPECT_TRUE (delay.setParameter ("sld_DelayFeedback", 1.0f));
    EXPECT_EQ (delay.feedback, 0.95f);
    EXPECT_TRUE (delay.setParameter ("sld_DelaySpread", 0.3f));
    EXPECT_EQ (delay.spread, 0.3f);
    // Names match exactly, so the lowercase variant is rejected, and neither rejected call changes
    // the level.
    EXPECT_FALSE (delay.setParameter ("sld_ReverbLevel", 1.0f));
    EXPECT_FALSE (delay.setParameter ("sld_delaylevel", 1.0f));
    EXPECT_EQ (delay.level, 0.25f);
}

struct EchoCase
{
    float time, spread, feedback;
    // leftEcho is the sample index of the left echo; rightEcho is how many samples later the right
    // echo peaks.
    int leftEcho, rightEcho;
};

void PrintTo (const EchoCase& c, std::ostream* os)
{
    *os << "time " << c.time << ", spread " << c.spread << ", feedback " << c.feedback;
}

class StereoDelayEchoes : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P (StereoDelayEchoes, ImpulseComesOutWhereTheTimesPutIt)
{
    const auto& c = GetParam ();
    StereoDelay delay (44100.0f);
    delay.setParameter ("sld_DelayLevel", 1.0f);
    delay.setParameter ("sld_DelayTime", c.time);
    delay.setParameter ("sld_DelaySpread", c.spread);
    delay.setParameter ("sld_DelayFeedback", c.feedback);
    delay.clear (); // no glide: the smoothed time is at its target at once
    EXPECT_EQ (delay.smoothedTime, c.time);

    // Enough samples to cover both echoes plus 200 to spare.
    const auto r = impulseResponse (delay, c.leftEcho + c.rightEcho + 200);
    EXPECT_EQ (firstNonZero (r.left), c.leftEcho);
    EXPECT_EQ (peak (r.left, 0, c.leftEcho + 5), c.leftEcho);
    // The right echo may start one sample early, because a fractional delay spreads it over
    // neighbouring samples.
    EXPECT_GE (firstNonZero (r.right), c.leftEcho + c.rightEcho - 1);
    EXPECT_EQ (peak (r.right, 0, (int) r.right.size ()), c.leftEcho + c.rightEcho);

    if (c.feedback == 0.0f)
    {
        // One echo on each side and nothing after it.
        EXPECT_EQ (firstNonZero (r.left, c.leftEcho + 3), -1);
        EXPECT_EQ (firstNonZero (r.right, c.leftEcho + c.rightEcho + 3), -1);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, StereoDelayEchoes,
                          ::testing::Values (EchoCase{0.6f, 1.0f, 0.0f, 13231, 13231},
                                             EchoCase{0.6f, 1.0f, 0.4f, 13231, 13231}, EchoCase{0.0f, 0.0f, 0.0f, 1, 1},
                                             EchoCase{0.5f, 0.0f, 0.0f, 11026, 1},
                                             // Times at the end of the line: limited to the line's length.
                                             EchoCase{1.0f, 1.0f, 0.0f, 22050, 22050},
                                             EchoCase{0.99999f, 1.0f, 0.0f, 22050, 22050}));

TEST (StereoDelay, FeedbackReturnsTheEchoToTheLeft)
{
    StereoDelay delay (44100.0f);
    delay.setParameter ("sld_DelayLevel", 1.0f);
    delay.setParameter ("sld_DelayTime", 0.1f);   // D_L = 2206
    delay.setParameter ("sld_DelaySpread", 0.5f); // D_R = 1103.5
    delay.setParameter ("sld_DelayFeedback", 0.5f);
    delay.clear ();
    const auto r = impulseResponse (delay, 12000);
    // Searching from 2210 skips the first echo at 2206 and its neighbours.
    const int second = firstNonZero (r.left, 2210);
    // After a further D_R + 1 + D_L samples, scaled by the feedback (the right
    // delay falls between two samples, so the echo is spread over neighbours).
    EXPECT_NEAR (second, 2206 + 1103 + 1 + 2206, 2);

    auto sum = [&] (int from, int to)
    {
        float total = 0.0f;

        for (int i = from; i < to; ++i)
            total += r.left[(size_t) i];

        return total;
    };

    // Summing over windows makes the check independent of how a fractional echo is split across
    // neighbouring samples.
    EXPECT_NEAR (sum (second - 2, second + 6), 0.475f * sum (2200, 2215), 0.001f);
}

TEST (StereoDelay, LevelZeroLeavesOnlyTheSmoothersResidue)
{
    StereoDelay delay (44100.0f);
    delay.setParameter ("sld_DelayLevel", 1.0f);
    delay.setParameter ("sld_DelayTime", 0.0f);
    delay.setParameter ("sld_DelayFeedback", 0.0f);

    float l, r;

    // With zero time, the constant input fills the lines while the level is at 1.
    for (int n = 0; n < 1000; ++n)
        delay.processSample (0.5f, l, r);

    delay.setParameter ("sld_DelayLevel", 0.0f);

    for (int n = 0; n < 5000; ++n)
        delay.processSample (0.5f, l, r);

    // After 5000 samples the level smoother has decayed close to zero but has not reached it.
    EXPECT_NEAR (delay.levelSmoother.value, 0.000099f, 0.00002f);
    // Only the dry 0.5 remains at the outputs.
    EXPECT_NEAR (l, 0.5f, 0.0001f);
    EXPECT_NEAR (r, 0.5f, 0.0001f);
}

TEST (StereoDelay, ClearEmptiesTheLinesButKeepsOutputsAndLevel)
{
    StereoDelay delay (48000.0f);
    delay.setParameter ("sld_DelayLevel", 1.0f);
    delay.setParameter ("sld_DelayTime", 0.3f);
    float l, r;

    for (int n = 0; n < 500; ++n)
        delay.processSample (0.25f, l, r);

    // Captured before clear so the test can show that clear leaves them untouched.
    const float level = delay.levelSmoother.value;
    const float leftOut = delay.leftOut;
    delay.clear ();
    // The 500 samples at 48 kHz have only partly glided toward 0.3, yet clear snaps the smoothed
    // time straight to it.
    EXPECT_EQ (delay.smoothedTime, 0.3f);
    EXPECT_EQ (delay.left.writeIndex, 0);
    EXPECT_EQ (delay.right.writeIndex, 0);
    EXPECT_EQ (delay.levelSmoother.value, level);
    EXPECT_EQ (delay.leftOut, leftOut);

    for (float x : delay.left.buffer)
        ASSERT_EQ (x, 0.0f);
}

TEST (StereoDelay, BlockProcessingGivesTheSameSamples)
{
    // Two identical delays: b is run as one block, and a is run sample by sample; the outputs must
    // match exactly.
    StereoDelay a (44100.0f), b (44100.0f);

    for (auto* d : {&a, &b})
    {
        d->setParameter ("sld_DelayLevel", 0.7f);
        d->setParameter ("sld_DelayTime", 0.02f);
        d->setParameter ("sld_DelayFeedback", 0.6f);
        d->setParameter ("sld_DelaySpread", 0.4f);
    }

    std::vector<float> input (3000), left (3000), right (3000);

    for (size_t i = 0; i < input.size (); ++i)
        input[i] = std::sin ((float) i * 0.05f) * (i < 500 ? 1.0f : 0.0f);

    b.processBlock (input.data (), left.data (), right.data (), (int) input.size ());

    for (size_t i = 0; i < input.size (); ++i)
    {
        float l, r;
        a.processSample (input[i], l, r);
        // Streaming i reports the first sample that differs; ASSERT stops at that sample.
        ASSERT_EQ (l, left[i]) << i;
        ASSERT_EQ (r, right[i]) << i;
    }
}
} // namespace
