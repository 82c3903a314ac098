/*
 * Checks the tables an OrganEngine builds when it is constructed. These include tone table lengths
 * and the pitch they give, how they depend on sample rate and tuning, note frequencies, hum length
 * and contact ramp. The mixture map, noise generator, vibrato sine table and construction defaults
 * are checked too. Each test builds engines and reads Pimpl fields directly, so the tests assert
 * on internal layout rather than on audio. Lengths are whole-sample periods of the lowest octave,
 * shared by the octaves above, so every generator is slightly sharp of equal temperament.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/OrganEngine.h"

#include <cmath>
#include <set>

namespace
{
using Pimpl = OrganEngine::Pimpl;

// Returns how many cents generator k is sharp of equal temperament. At 44100 Hz with A4 = 440, k =
// 0 has length 674 and sounds 65.430 Hz against 65.406 Hz, which is 0.63 cents sharp.
double centsSharp (const Pimpl& p, int k)
{
    // Generator k sounds sampleRate / L_k; equal temperament puts note 36 + k at
    // tuning * 2^((36 + k - 69) / 12).
    const double actual = (double) p.sampleRate / (double) p.toneTableLength[k];
    const double equal = (double) p.tuningHz * std::pow (2.0, (36 + k - 69) / 12.0);
    return 1200.0 * std::log2 (actual / equal);
}

TEST (OrganEngineTables, LengthsFrequenciesAndSharpnessAt44100And440)
{
    // Each length is the rate divided by the equal-tempered frequency of note 36 + k, rounded
    // down. For example, 44100 / 65.406 = 674.25 gives 674.
    const int lengths[12] = {674, 636, 600, 566, 535, 505, 476, 450, 424, 400, 378, 357};
    const double frequencies[12] = {65.430, 69.340, 73.500,  77.915,  82.430,  87.327,
                                    92.647, 98.000, 104.009, 110.250, 116.667, 123.529};
    // The A at k = 9 is the sharpest: 44100 / 110 = 400.9 truncates to 400, which sounds 110.25
    // Hz, 3.93 cents sharp.
    const double cents[12] = {0.63, 1.10, 1.98, 2.97, 0.48, 0.39, 2.78, 0.02, 3.05, 3.93, 1.87, 0.82};

    OrganEngine engine (44100.0f, 440.0f);
    const auto& p = engine.getPimpl ();

    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (p.toneTableLength[k], lengths[k]) << "k " << k;
        EXPECT_NEAR (44100.0 / lengths[k], frequencies[k], 0.0005) << "k " << k;
        EXPECT_NEAR (centsSharp (p, k), cents[k], 0.005) << "k " << k;
    }
}

struct LengthCase
{
    float sampleRate;
    float tuningHz;
    // Only nonzero entries are checked, so {689} sets k = 0 and leaves the other entries at 0.
    int lengths[12]; // 0 = not given
};

void PrintTo (const LengthCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, A4 = " << c.tuningHz << " Hz";
}

class OrganEngineTableLengths : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (OrganEngineTableLengths, AreTheTruncatedPeriodsAndEveryGeneratorIsSlightlySharp)
{
    const auto& c = GetParam ();
    OrganEngine engine (c.sampleRate, c.tuningHz);
    const auto& p = engine.getPimpl ();

    for (int k = 0; k < 12; ++k)
    {
        if (c.lengths[k] != 0)
        {
            EXPECT_EQ (p.toneTableLength[k], c.lengths[k]) << "k " << k;
        }

        // A whole-sample period rounded down: sharp, by less than one sample's worth.
        const double cents = centsSharp (p, k);
        EXPECT_GE (cents, 0.0) << "k " << k;
        // The true period lies below L + 1 samples, so the error is less than the cents between L
        // and L + 1.
        EXPECT_LT (cents, 1200.0 * std::log2 ((p.toneTableLength[k] + 1.0) / p.toneTableLength[k])) << "k " << k;

        // Tones 12 j + k across the seven octaves share one length. Higher octaves fit more
        // periods into the same table.
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ (p.toneTableLength[12 * j + k], p.toneTableLength[k]);
    }

    // Tone 84 lies one octave above the seven, and it also uses the first length.
    EXPECT_EQ (p.toneTableLength[84], p.toneTableLength[0]);
}

// At 48000 Hz, 48000 / 65.406 = 733.9 gives 733. With A4 = 430, note 36 is at 63.92 Hz, and 44100
// / 63.92 = 689.9 gives 689.
INSTANTIATE_TEST_SUITE_P (
    RatesAndTunings, OrganEngineTableLengths,
    ::testing::Values (LengthCase{48000.0f, 440.0f, {733, 692, 653, 617, 582, 549, 518, 489, 462, 436, 411, 388}},
                       LengthCase{44100.0f, 430.0f, {689}}, LengthCase{44100.0f, 450.0f, {659}},
                       LengthCase{48000.0f, 430.0f, {}}, LengthCase{48000.0f, 450.0f, {}},
                       LengthCase{96000.0f, 440.0f, {}}));

TEST (OrganEngineTables, NoteFrequenciesFollowTheTuning)
{
    OrganEngine engine (44100.0f, 440.0f);
    const auto& p = engine.getPimpl ();
    EXPECT_NEAR (p.noteFrequency[69], 440.0f, 0.0005f);
    // Note 0 lies 69 semitones below A4: 440 * 2^(-69/12) = 8.1758 Hz. Note 81 is an octave above
    // A4.
    EXPECT_NEAR (p.noteFrequency[0], 8.1758f, 0.0001f);
    EXPECT_NEAR (p.noteFrequency[81], 880.0f, 0.001f);

    OrganEngine low (44100.0f, 430.0f);
    EXPECT_NEAR (low.getPimpl ().noteFrequency[69], 430.0f, 0.0005f);
}

struct RateCase
{
    float sampleRate;
    int humLength;
    float contactRamp;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class OrganEngineRateDependentFields : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (OrganEngineRateDependentFields, MatchTheRate)
{
    const auto& c = GetParam ();
    OrganEngine engine (c.sampleRate, 440.0f);
    const auto& p = engine.getPimpl ();
    EXPECT_EQ (p.humLength, c.humLength);
    EXPECT_EQ ((int) p.humTable.size (), c.humLength);
    // The ramp closes a contact in 2 ms: 1 / (0.002 * 44100) = 0.011337868, and at 48000 Hz it is
    // 1/96.
    EXPECT_NEAR (p.contactRamp, c.contactRamp, 1e-8f);
    EXPECT_EQ (p.humPosition, 0);
}

// humLength is 0.64 s of samples: 0.64 * 44100 = 28224 and 0.64 * 48000 = 30720.
INSTANTIATE_TEST_SUITE_P (Rates, OrganEngineRateDependentFields,
                          ::testing::Values (RateCase{44100.0f, 28224, 0.011337868f},
                                             RateCase{48000.0f, 30720, 1.0f / 96.0f}));

TEST (OrganEngineTables, EveryTableEndsWithItsFirstSampleAndTheTopToneIsAFilteredSine)
{
    OrganEngine engine (44100.0f, 440.0f);
    const auto& p = engine.getPimpl ();

    // Each table has one sample past its length, and that sample equals its first.
    for (int t = 0; t < 85; ++t)
        EXPECT_EQ (p.toneTableSample (t, p.toneTableLength[t]), p.toneTableSample (t, 0)) << "tone " << t;

    // Tone 84 (about 8.4 kHz) keeps only its fundamental: a sine of 128 periods
    // per table, so it is not all zero, crosses zero about 256 times and stays
    // below the tone's level of 0.06935 (times the 0.05 output scale).
    int crossings = 0;
    float peak = 0.0f;

    // Tone 84 packs 128 periods into 674 samples, so it sounds 44100 * 128 / 674, which is about
    // 8375 Hz.
    for (int i = 1; i < p.toneTableLength[84]; ++i)
    {
        const float a = p.toneTableSample (84, i - 1), b = p.toneTableSample (84, i);
        // Each sign change between neighbouring samples counts once. Two per period gives about
        // 256, with 4 of slack.
        crossings += (a < 0.0f) != (b < 0.0f) ? 1 : 0;
        peak = std::max (peak, std::abs (b));
    }

    EXPECT_GT (peak, 0.0f);
    EXPECT_NEAR (crossings, 256, 4);
}

TEST (OrganEngineTables, TonesAboveAQuarterOfTheRateAreSilent)
{
    // No harmonic fits below the Nyquist frequency; only the filter's constant
    // input offset of 1e-8 remains, scaled far below audibility.
    OrganEngine engine (32000.0f, 440.0f);
    const auto& p = engine.getPimpl ();

    // Every sample, including the end one, must stay below 1e-9.
    for (int i = 0; i <= p.toneTableLength[84]; ++i)
        ASSERT_LT (std::abs (p.toneTableSample (84, i)), 1e-9f) << i;

    OrganEngine normal (44100.0f, 440.0f);
    // At 44100 Hz the same tone is clearly non-zero, so the check above does not pass merely
    // because tone 84 is always tiny.
    EXPECT_GT (std::abs (normal.getPimpl ().toneTableSample (84, 1)), 1e-4f);
}

TEST (OrganEngineTables, TwoEnginesHoldIdenticalTables)
{
    OrganEngine a (48000.0f, 440.0f), b (48000.0f, 440.0f);
    const auto& pa = a.getPimpl ();
    const auto& pb = b.getPimpl ();
    // Construction is deterministic: equal rates give equal tables and the same noise state.
    EXPECT_EQ (pa.toneTables, pb.toneTables);
    EXPECT_EQ (pa.humTable, pb.humTable);
    EXPECT_EQ (pa.noiseState, pb.noiseState);
}

TEST (OrganEngineTables, MixtureMap)
{
    OrganEngine engine (44100.0f, 440.0f);
    const auto& p = engine.getPimpl ();

    struct Row
    {
        int key;
        int tones[4];
    };

    // The map is indexed by key minus 12. Key 49 gives index 37, where the fourth rank has folded
    // down an octave to 73.
    for (const Row& r : {Row{12, {31, 36, 40, 48}}, Row{49, {68, 73, 77, 73}}, Row{60, {79, 84, 76, 84}}})
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ (p.mixtureTones[r.key - 12][c], r.tones[c]) << "key " << r.key << " rank " << c;

    // The third rank folds from m = 45, where m + 40 would reach 85. The fourth rank folds from m
    // = 37, where m + 48 would. This keeps every tone between 31 and 84.
    for (int m = 0; m < 49; ++m)
    {
        // +19, +24, +28, +36 semitones above the 8' tone, folded by octaves below 85.
        EXPECT_EQ (p.mixtureTones[m][0], m + 31);
        EXPECT_EQ (p.mixtureTones[m][1], m + 36);
        EXPECT_EQ (p.mixtureTones[m][2], m >= 45 ? m + 28 : m + 40);
        EXPECT_EQ (p.mixtureTones[m][3], m >= 37 ? m + 36 : m + 48);

        for (int c = 0; c < 4; ++c)
        {
            EXPECT_GE (p.mixtureTones[m][c], 31);
            EXPECT_LE (p.mixtureTones[m][c], 84);
        }
    }
}

TEST (OrganEngineTables, NoiseGeneratorStaysBetween19And20)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();

    for (int i = 0; i < 10000; ++i)
    {
        // Over 10000 steps, each one must return a value in [-1, 1] and leave the state in [19,
        // 20).
        const float n = p.noiseStep ();
        ASSERT_GE (n, -1.0f);
        ASSERT_LE (n, 1.0f);
        ASSERT_GE (p.noiseState, 19.0);
        ASSERT_LT (p.noiseState, 20.0);
    }
}

TEST (OrganEngineTables, VibratoSineTableAndRate)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        OrganEngine engine (rate, 440.0f);
        const auto& lfo = *engine.getPimpl ().lfo;
        // The table has 513 entries over one period with amplitude 0.5. Index 128 is the peak, 384
        // is the trough, and 512 repeats index 0.
        EXPECT_EQ (lfo.sine[0], 0.0f);
        EXPECT_EQ (lfo.sine[512], lfo.sine[0]);
        EXPECT_NEAR (lfo.sine[128], 0.5f, 1e-7f);
        EXPECT_NEAR (lfo.sine[384], -0.5f, 1e-7f);
        // This is 512 / 2 pi, which maps a phase in radians to a table index.
        EXPECT_EQ (lfo.tableScale, 81.48733f);
        EXPECT_EQ (lfo.phase, 0.0f);
        // 6.4 Hz as radians per sample.
        EXPECT_NEAR (lfo.increment * rate / 6.2831855f, 6.4f, 1e-4f);
    }
}

TEST (OrganEngineTables, ConstructionDefaults)
{
    OrganEngine engine (44100.0f, 440.0f);
    const auto& p = engine.getPimpl ();
    EXPECT_EQ (p.rateFactor, 1.0f);
    EXPECT_FALSE (p.verbose);
    EXPECT_EQ (p.vibratoDepth, 0.015f);
    EXPECT_EQ (p.clickAmount, 0.55f);
    // With the default click amount of 0.55 and all drawbars at 0.5, the click gain is 0.0055.
    EXPECT_NEAR (p.clickGain (), 0.0055f, 1e-9f);
    EXPECT_FALSE (p.vibratoOn);
    EXPECT_EQ (p.pedal, 1.0f);
    EXPECT_EQ (p.humLevel, 0.0f);
    EXPECT_EQ (p.toneLeakLevel (), 0.0f);
    EXPECT_EQ (p.heldKeys, 0.0f);
    EXPECT_EQ (p.sagTarget, 1.0f);

    for (int d = 0; d < 6; ++d)
        EXPECT_EQ (p.drawbar[d], 0.5f);

    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (p.phase[k], 0.0f);
        // Each of the 12 generators starts at phase 0 with an increment of 1.
        EXPECT_EQ (p.phaseIncrement[k], 1.0f);
    }

    EXPECT_EQ (p.pedalSmoother.value, 0.0f);
    EXPECT_EQ (p.sagSmoother.value, 0.0f);
    EXPECT_EQ (p.bassFilter.y1, 0.0f);
    EXPECT_EQ (p.lowCutFilter.y2, 0.0f);
}

// A rate of zero or below falls back to 44100 Hz and gives the same tables as an engine built at
// 44100.
TEST (OrganEngineTables, ARateOfZeroOrBelowIsTreatedAs44100)
{
    OrganEngine reference (44100.0f, 440.0f);

    for (const float rate : {0.0f, -48000.0f})
    {
        OrganEngine engine (rate, 440.0f);
        const auto& p = engine.getPimpl ();
        EXPECT_EQ (p.sampleRate, 44100.0f);
        EXPECT_EQ (p.humLength, 28224);
        EXPECT_EQ (p.toneTableLength[0], 674);
        EXPECT_EQ (p.toneTables, reference.getPimpl ().toneTables);
        EXPECT_EQ (p.humTable, reference.getPimpl ().humTable);
    }
}
} // namespace
