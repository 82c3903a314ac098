/*
 * Unit tests for three small DSP pieces: a one-pole smoother, a two-stage resonant lowpass and a
 * circular delay line. The tests read and set public state directly (value, coefficient, g,
 * feedback, y1, buffer, writeIndex), so single-precision results can be compared exactly. That
 * includes the tiny constant offset both filters add to their state or input. The lowpass
 * coefficients go through a parameterised suite whose cases carry their own tolerance, and the
 * delay line is checked by reading oldest() around sequences of writes.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/DelayLine.h"
#include "core/OnePoleSmoother.h"
#include "core/ResonantLowpass.h"

namespace
{
TEST (OnePoleSmoother, StartsAtZeroWithSinglePrecisionInputWeight)
{
    OnePoleSmoother s;
    EXPECT_EQ (s.value, 0.0f);
    EXPECT_EQ (s.coefficient, 0.99f);
    EXPECT_EQ (s.inputWeight, 1.0f - 0.99f);
    // The weight is computed as 1 - 0.99 in single precision, which lands near 0.0099999905 rather
    // than on the float nearest 0.01, so an exact comparison with 0.01f must fail.
    EXPECT_NE (s.inputWeight, 0.01f);
    EXPECT_NEAR (s.inputWeight, 0.0099999905f, 1e-9f);
}

TEST (OnePoleSmoother, RisesTo634ThousandthsIn100StepsAndSettlesAboveTheInput)
{
    OnePoleSmoother s;

    for (int i = 0; i < 100; ++i)
        s.step (1.0f);

    // From zero with a constant input of 1, each step keeps 0.99 of the gap to the input, so after
    // 100 steps the value is about 1 - 0.99^100 = 1 - 0.366 = 0.634.
    EXPECT_NEAR (s.value, 0.634f, 0.0005f);

    for (int i = 0; i < 20000; ++i)
        s.step (1.0f);

    // 1 + 1e-6 * 0.99 / 0.01 in exact arithmetic; single-precision rounding stops
    // the approach a little short of it.
    EXPECT_NEAR (s.value, 1.000099f, 2e-5f);
    // The offset added to the state before weighting is what lifts the settled value above the
    // input; even short of the exact limit it must stay above 1.00005.
    EXPECT_GT (s.value, 1.00005f);
}

TEST (OnePoleSmoother, StepAddsTheOffsetToTheStateBeforeWeighting)
{
    OnePoleSmoother s;
    s.value = 0.5f;
    // The expected value is built from the same float operations, so EXPECT_EQ passes only if step
    // produces this result bit for bit: state plus 1e-6 weighted by 0.99, plus the input weighted
    // by the single-precision 1 - 0.99.
    const float expected = 0.25f * (1.0f - 0.99f) + (0.5f + 0.000001f) * 0.99f;
    EXPECT_EQ (s.step (0.25f), expected);
    EXPECT_EQ (s.value, expected);
}

// One configure call and the g and feedback it must give; rateFactor scales k for 48000 Hz
// (44100/48000), and a tolerance of 0 demands an exact match.
struct FilterCase
{
    const char* name;
    float k, q, rateFactor;
    float expectedG, expectedFeedback;
    float tolerance;
};

// Lets gtest print each parameterised case by its name instead of dumping the struct's bytes.
void PrintTo (const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResonantLowpassConfigure : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P (ResonantLowpassConfigure, GivesTheCoefficients)
{
    const auto& c = GetParam ();
    ResonantLowpass f;
    f.configure (c.k, c.q, c.rateFactor);
    // g is k times rateFactor, and feedback is q + q/(1 - g); for bass at 44.1 kHz that is 0.9/(1
    // - 0.023) + 0.9 ≈ 1.821187.
    EXPECT_NEAR (f.g, c.expectedG, c.tolerance) << c.name;
    // The range cases expect g clamped to 0.0001 and 0.9999, with feedback derived from the
    // clamped g exactly.
    EXPECT_NEAR (f.feedback, c.expectedFeedback, c.tolerance) << c.name;
}

// The engine's four filters at 44100 and 48000 Hz, and the clamps.
INSTANTIATE_TEST_SUITE_P (
    Cases, ResonantLowpassConfigure,
    ::testing::Values (FilterCase{"bass 44.1", 0.023f, 0.9f, 1.0f, 0.023f, 1.821187f, 2e-6f},
                       FilterCase{"lowcut 44.1", 0.012f, 0.01f, 1.0f, 0.012f, 0.020121f, 2e-6f},
                       FilterCase{"sine 44.1", 0.06f, 0.0f, 1.0f, 0.06f, 0.0f, 0.0f},
                       FilterCase{"noise 44.1", 0.75f, 0.1f, 1.0f, 0.75f, 0.5f, 2e-6f},
                       FilterCase{"bass 48", 0.023f, 0.9f, 44100.0f / 48000.0f, 0.021131f, 1.819429f, 2e-6f},
                       FilterCase{"lowcut 48", 0.012f, 0.01f, 44100.0f / 48000.0f, 0.011025f, 0.020111f, 2e-6f},
                       FilterCase{"sine 48", 0.06f, 0.0f, 44100.0f / 48000.0f, 0.055125f, 0.0f, 2e-6f},
                       FilterCase{"noise 48", 0.75f, 0.1f, 44100.0f / 48000.0f, 0.689062f, 0.421608f, 2e-6f},
                       FilterCase{"below range", 0.00001f, 0.5f, 1.0f, 0.0001f, 0.5f / (1.0f - 0.0001f) + 0.5f, 0.0f},
                       FilterCase{"above range", 2.0f, 0.01f, 1.0f, 0.9999f, 0.01f / (1.0f - 0.9999f) + 0.01f, 0.0f}));

TEST (ResonantLowpass, QZeroGivesExactlyZeroFeedback)
{
    // Since feedback is q times (1 + 1/(1 - g)), q = 0 must give an exact zero at every g,
    // including both clamp limits.
    for (const float k : {0.0001f, 0.06f, 0.5f, 0.9999f})
    {
        ResonantLowpass f;
        f.configure (k, 0.0f, 1.0f);
        EXPECT_EQ (f.feedback, 0.0f);
    }
}

TEST (ResonantLowpass, StepAddsTheOffsetToTheInputAndCascadesTwoStages)
{
    ResonantLowpass f;
    f.configure (0.5f, 0.1f, 1.0f);
    const float fb = f.feedback;
    // From zero state the first stage is the input plus 1e-8, scaled by g = 0.5, and the second
    // stage halves y1 again.
    const float y1 = ((0.0f - 0.0f) * fb + ((1.0f + 0.00000001f) - 0.0f)) * 0.5f + 0.0f;
    const float y2 = (y1 - 0.0f) * 0.5f + 0.0f;
    EXPECT_EQ (f.step (1.0f), y2);
    EXPECT_EQ (f.y1, y1);

    ResonantLowpass silent;
    silent.configure (0.5f, 0.0f, 1.0f);
    EXPECT_GT (silent.step (0.0f), 0.0f); // 1e-8 enters even with no input
}

TEST (DelayLine, LengthOneReturnsThePreviousWrite)
{
    DelayLine line (1);
    // A fresh line holds zeros, so oldest() reads 0 before any write.
    EXPECT_EQ (line.oldest (), 0.0f);

    for (const float x : {0.25f, -1.0f, 3.0f})
    {
        line.writeAndAdvance (x);
        EXPECT_EQ (line.oldest (), x);
        // With length 1 the write index wraps to 0 after every write, so the slot just written is
        // also the oldest.
        EXPECT_EQ (line.writeIndex, 0);
    }
}

TEST (DelayLine, OldestSampleWasWrittenLengthWritesAgo)
{
    DelayLine line (5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (line.oldest (), 0.0f); // not yet filled
        line.writeAndAdvance ((float) (i + 1));
    }

    for (int i = 5; i < 12; ++i)
    {
        // Once all five slots are filled, oldest() returns the value written five writes earlier:
        // at i = 5 that is the first write, 1.
        EXPECT_EQ (line.oldest (), (float) (i - 4));
        line.writeAndAdvance ((float) (i + 1));
    }
}

TEST (DelayLine, ClearAndResizeLeaveZerosAndRewind)
{
    DelayLine line (4);

    for (int i = 0; i < 6; ++i)
        line.writeAndAdvance (1.0f);

    // clear keeps the length but zeroes every sample and rewinds the write index.
    line.clear ();
    EXPECT_EQ (line.length, 4);
    EXPECT_EQ (line.writeIndex, 0);

    for (float x : line.buffer)
        EXPECT_EQ (x, 0.0f);

    line.writeAndAdvance (2.0f);
    // resize discards the sample just written: the new buffer of 7 is all zeros and the index is
    // back at 0.
    line.resize (7);
    EXPECT_EQ (line.length, 7);
    EXPECT_EQ ((int) line.buffer.size (), 7);
    EXPECT_EQ (line.writeIndex, 0);

    for (float x : line.buffer)
        EXPECT_EQ (x, 0.0f);
}
} // namespace
