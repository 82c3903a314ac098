/*
 * Checks TankReverb through its public members: the ten delay lines' lengths against sample rate
 * and size, how the reverb controls map to values, the first output sample of an impulse, the
 * damping weights, clearing and resizing, the busy flag, resizing from a second thread, and that
 * block processing gives the same samples as sample-by-sample processing. Each test builds its own
 * reverb and reads fields such as lines, level, decay, damping and dampStateA/B directly. The
 * expected numbers fix the arithmetic exactly, with EXPECT_EQ on floats rather than tolerances.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/TankReverb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// One row of the line-length table: a rate, an optional size and the ten expected lengths in line
// order.
struct SizeCase
{
    float sampleRate;
    float parameter; // "sld_ReverbSize"; < 0: the constructor's size
    int lengths[10];
};

// Lets GoogleTest print a failing row as its rate and size instead of as raw bytes.
void PrintTo (const SizeCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, size parameter " << c.parameter;
}

class TankReverbLineLengths : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P (TankReverbLineLengths, FollowRateAndSize)
{
    const auto& c = GetParam ();
    TankReverb reverb (c.sampleRate);

    // A negative parameter keeps the constructor's size. The rows with -1 and with 0.5 expect the
    // same lengths, so the constructor's size equals the control at one half.
    if (c.parameter >= 0.0f)
    {
        EXPECT_TRUE (reverb.setParameter ("sld_ReverbSize", c.parameter));
    }

    for (int l = 0; l < 10; ++l)
    {
        // The length field and the buffer size are checked separately. The write position starts
        // at zero after construction and after a resize.
        EXPECT_EQ (reverb.lines[l].length, c.lengths[l]) << "line " << l;
        EXPECT_EQ ((int) reverb.lines[l].buffer.size (), c.lengths[l]) << "line " << l;
        EXPECT_EQ (reverb.lines[l].writeIndex, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TankReverbLineLengths,
    ::testing::Values (SizeCase{44100.0f, 0.0f, {82, 164, 487, 777, 1329, 1530, 1450, 1248, 2101, 1981}},
                       SizeCase{44100.0f, 0.5f, {165, 329, 975, 1555, 2658, 3060, 2901, 2497, 4203, 3963}},
                       SizeCase{44100.0f, -1.0f, {165, 329, 975, 1555, 2658, 3060, 2901, 2497, 4203, 3963}},
                       SizeCase{44100.0f, 1.0f, {248, 494, 1463, 2333, 3987, 4590, 4352, 3746, 6304, 5945}},
                       SizeCase{48000.0f, -1.0f, {180, 358, 1062, 1693, 2893, 3331, 3158, 2718, 4574, 4313}},
                       SizeCase{0.0f, -1.0f, {165, 329, 975, 1555, 2658, 3060, 2901, 2497, 4203, 3963}},
                       // So small a rate that every line would be shorter than a sample.
                       SizeCase{100.0f, 0.0f, {1, 1, 1, 1, 3, 3, 3, 2, 4, 4}},
                       SizeCase{10.0f, 0.0f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}));

// Setting level, decay and damping to 0.5 must give exactly the constructor's values. An id the
// reverb does not handle is refused with false.
TEST (TankReverb, ConstructorValuesEqualTheControlsAtOneHalf)
{
    TankReverb fresh (44100.0f), set (44100.0f);

    for (const char* id : {"sld_ReverbLevel", "sld_ReverbDecay", "sld_ReverbDamp"})
        EXPECT_TRUE (set.setParameter (id, 0.5f));

    EXPECT_EQ (fresh.level, 0.25f);
    EXPECT_EQ (fresh.decay, 0.425f);
    EXPECT_EQ (set.level, fresh.level);
    EXPECT_EQ (set.decay, fresh.decay);
    EXPECT_EQ (set.damping, 0.5f);
    EXPECT_EQ (fresh.damping, 0.5f);
    EXPECT_FALSE (set.setParameter ("sld_DelayLevel", 0.5f));
}

TEST (TankReverb, ImpulseIntoTheEmptyTankComesOutAtOnce)
{
    // Two levels show that only the wet part is scaled by level and the dry input passes at unit
    // gain: level 1 gives 1.0078125, level 0.25 gives 1.001953125.
    for (const float level : {0.25f, 1.0f})
    {
        TankReverb reverb (44100.0f);
        reverb.level = level;
        float l = 1.0f, r = 1.0f;
        // The lines still hold zeros, so only the direct allpass path reaches this first sample.
        reverb.processSample (l, r);
        // (-0.5)^6 through six allpasses, halved by the damping.
        EXPECT_EQ (reverb.dampStateA, 0.0078125f);
        EXPECT_EQ (reverb.dampStateB, 0.0078125f);
        EXPECT_EQ (l, 1.0f + 0.0078125f * level);
        EXPECT_EQ (r, 1.0f + 0.0078125f * level);
    }
}

TEST (TankReverb, LevelZeroPassesThePairUnchanged)
{
    TankReverb reverb (48000.0f);
    // At level 0 the output must equal the input bit for bit over 5000 samples, while the tank
    // keeps running inside.
    reverb.setParameter ("sld_ReverbLevel", 0.0f);

    for (int n = 0; n < 5000; ++n)
    {
        const float inL = std::sin ((float) n * 0.01f), inR = std::cos ((float) n * 0.013f);
        float l = inL, r = inR;
        reverb.processSample (l, r);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (r, inR);
    }

    EXPECT_NE (reverb.dampStateA, 0.0f); // the tank still runs
}

TEST (TankReverb, DampingExtremes)
{
    {
        // No damping: the branch output is the allpass output.
        TankReverb reverb (44100.0f);
        reverb.setParameter ("sld_ReverbDamp", 0.0f);
        float l = 1.0f, r = 1.0f;
        reverb.processSample (l, r);
        // Undamped, the state holds the full 1/64, twice the 1/128 seen at the default damping of
        // one half.
        EXPECT_EQ (reverb.dampStateA, 0.015625f);
    }
    {
        // Full damping: the filters take no input and their states die away, so
        // the wet output fades to silence within a few hundred milliseconds
        // even while a signal comes in.
        TankReverb reverb (44100.0f);
        reverb.setParameter ("sld_ReverbLevel", 1.0f);
        // Returns the largest difference between output and input over the given number of
        // samples. Both channels start as the input, so that difference is the wet signal.
        auto wetPeak = [&] (int numSamples)
        {
            float peak = 0.0f;

            for (int n = 0; n < numSamples; ++n)
            {
                float l = std::sin ((float) n * 0.05f), r = l;
                const float in = l;
                reverb.processSample (l, r);
                peak = std::max ({peak, std::abs (l - in), std::abs (r - in)});
            }

            return peak;
        };

        // Before full damping the tail is clearly present, above 0.01.
        EXPECT_GT (wetPeak (4410), 1.0e-2f);
        reverb.setParameter ("sld_ReverbDamp", 1.0f);
        // About 0.3 s at 44.1 kHz lets the filter states and lines drain. This peak is not
        // checked.
        wetPeak (13230);
        EXPECT_LT (wetPeak (4410), 1.0e-6f);
    }
}

// Below 1, even one step below it, dampingWeights gives state = damping and input = 1 − damping.
// Only the exact maximum differs: state 0.999 and input 0. So the state weight stays under 1 in
// every row.
TEST (TankReverb, DampingWeightsKeepTheirArithmeticBelowTheMaximum)
{
    const struct
    {
        float damping, state, input;
    } cases[] = {{0.0f, 0.0f, 1.0f},
                 {0.3f, 0.3f, 1.0f - 0.3f},
                 {0.5f, 0.5f, 0.5f},
                 {0.999f, 0.999f, 1.0f - 0.999f},
                 {0.9999f, 0.9999f, 1.0f - 0.9999f}, // between the last step and the maximum: untouched
                 {std::nextafter (1.0f, 0.0f), std::nextafter (1.0f, 0.0f), 1.0f - std::nextafter (1.0f, 0.0f)},
                 {1.0f, 0.999f, 0.0f}}; // the maximum: no input, and the state still decays

    for (const auto& c : cases)
    {
        const auto w = TankReverb::dampingWeights (c.damping);
        EXPECT_EQ (w.state, c.state) << c.damping;
        EXPECT_EQ (w.input, c.input) << c.damping;
        EXPECT_LT (w.state, 1.0f) << c.damping;
    }
}

TEST (TankReverb, ResizeAndClearCutTheTail)
{
    TankReverb reverb (44100.0f);

    for (int n = 0; n < 2000; ++n)
    {
        float l = std::sin ((float) n * 0.1f), r = l;
        reverb.processSample (l, r);
    }

    // Pass 0 clears the tank and pass 1 resizes it to 0.7. After either, every buffer must hold
    // zeros and every write position must be back at 0.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 0)
            reverb.clear ();
        else
            reverb.setParameter ("sld_ReverbSize", 0.7f);

        for (const auto& line : reverb.lines)
        {
            EXPECT_EQ (line.writeIndex, 0);

            for (float x : line.buffer)
                ASSERT_EQ (x, 0.0f);
        }
    }

    // Size 0.7: 44100 / 32768 × 123 = 165.5, times 1.2 = 198.6, truncated to 198.
    EXPECT_EQ (reverb.lines[0].length, (int) ((44100.0f / 32768.0f * 123.0f) * 1.2f));
}

TEST (TankReverb, BusyLeavesTheWholePairSilent)
{
    TankReverb reverb (44100.0f);
    // With busy set, processSample writes silence to both channels and leaves the lines alone, so
    // no write position moves. processBlock follows the same rule.
    reverb.busy = true;
    float l = 0.7f, r = -0.3f;
    reverb.processSample (l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
    EXPECT_EQ (reverb.lines[0].writeIndex, 0); // the lines were not touched

    std::vector<float> left (100, 0.5f), right (100, 0.5f);
    reverb.processBlock (left.data (), right.data (), 100);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f);
}

TEST (TankReverb, ResizingOnAnotherThreadNeverOverlapsASample)
{
    // A resize runs while samples are processed: every sample is either silent
    // (it met the resize) or a finite pair; nothing reads a line being rebuilt.
    TankReverb reverb (48000.0f);
    std::atomic<bool> stop{false};
    // The resizer cycles the size through 0, 0.1 … 1.0 as fast as it can until stop is set.
    // Meanwhile the main thread mixes single samples with a 64-sample block every 64 samples.
    std::thread resizer (
        [&]
        {
            for (int i = 0; ! stop; ++i)
                reverb.setParameter ("sld_ReverbSize", (float) (i % 11) * 0.1f);
        });

    int silent = 0;
    std::vector<float> left (64), right (64);

    for (int n = 0; n < 200000; ++n)
    {
        float l = 1.0f, r = 1.0f;
        reverb.processSample (l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        // Silent pairs are only counted and reported, because how many samples meet a resize
        // depends on scheduling.
        silent += (l == 0.0f && r == 0.0f) ? 1 : 0;

        if (n % 64 == 0)
        {
            std::fill (left.begin (), left.end (), 0.5f);
            std::fill (right.begin (), right.end (), -0.25f);
            reverb.processBlock (left.data (), right.data (), 64);

            for (size_t i = 0; i < left.size (); ++i)
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
        }
    }

    stop = true;
    resizer.join ();

    // No write position was left outside its line by a sample that overlapped a rebuild.
    for (const auto& line : reverb.lines)
    {
        // After the threads part, each line's buffer must match its length and its write position
        // must lie in [0, length).
        EXPECT_EQ ((int) line.buffer.size (), line.length);
        EXPECT_GE (line.writeIndex, 0);
        EXPECT_LT (line.writeIndex, line.length);
    }

    SUCCEED () << silent << " silent samples";
}

TEST (TankReverb, BlockProcessingGivesTheSameSamples)
{
    struct Case
    {
        float sampleRate, size, decay;
    };

    // The 300 and 100 Hz rates exercise lines only one or a few samples long.
    for (const Case c : {Case{44100.0f, 0.5f, 0.5f}, Case{48000.0f, 0.0f, 1.0f}, Case{96000.0f, 1.0f, 0.9f},
                         Case{300.0f, 0.0f, 0.7f}, Case{100.0f, 0.3f, 0.7f}})
    {
        TankReverb a (c.sampleRate), b (c.sampleRate);

        for (auto* r : {&a, &b})
        {
            r->setParameter ("sld_ReverbSize", c.size);
            r->setParameter ("sld_ReverbDecay", c.decay);
            r->setParameter ("sld_ReverbLevel", 0.8f);
        }

        std::vector<float> left (20000), right (20000);

        for (size_t i = 0; i < left.size (); ++i)
        {
            // Left carries a sine burst for the first 3000 samples and then silence, so the tail
            // is compared as well. Right carries three-sample clicks every 1000 samples.
            left[i] = std::sin ((float) i * 0.07f) * (i < 3000 ? 1.0f : 0.0f);
            right[i] = i % 1000 < 3 ? 1.0f : 0.0f;
        }

        // The block sizes run 1, 4, 13, 40, 121, 364, 75, 226 … (n × 3 mod 509 + 1), so blocks
        // range from 1 to 509 samples. The last block is cut at the end of the buffer.
        auto blockLeft = left, blockRight = right;

        // Blocks of assorted sizes.
        for (size_t at = 0, n = 1; at < left.size (); at += n, n = n * 3 % 509 + 1)
        {
            const size_t count = std::min (n, left.size () - at);
            b.processBlock (blockLeft.data () + at, blockRight.data () + at, (int) count);
        }

        for (size_t i = 0; i < left.size (); ++i)
        {
            a.processSample (left[i], right[i]);
            // Exact equality: block processing must do the same arithmetic in the same order as
            // processSample.
            ASSERT_EQ (left[i], blockLeft[i]) << c.sampleRate << " Hz, sample " << i;
            ASSERT_EQ (right[i], blockRight[i]) << c.sampleRate << " Hz, sample " << i;
        }
    }
}
} // namespace
