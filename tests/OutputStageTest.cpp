/*
 * Tests OutputStage's per-sample path. A one-pole gain smoother fades in from 0 towards a volume
 * target, and a level meter jumps to a new peak at once and decays with a rate-dependent release
 * coefficient. The tests read the stage's fields directly and drive it sample by sample, so the
 * gain and meter follow exactly from the listed inputs.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/OutputStage.h"

#include <cmath>
#include <vector>

namespace
{
struct RateCase
{
    float sampleRate;
    float release;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class OutputStageConstruction : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (OutputStageConstruction, ReleaseCoefficientAndInitialState)
{
    const auto& c = GetParam ();
    OutputStage stage (c.sampleRate);
    // The release makes the meter fall to 1% in five seconds: 0.9999791^220500 ≈ 0.01 at 44.1 kHz.
    // Zero and negative rates get the 44.1 kHz value.
    EXPECT_NEAR (stage.meterRelease, c.release, 1e-7f);
    EXPECT_EQ (stage.gainTarget, 1.0f);
    EXPECT_EQ (stage.gain.value, 0.0f);
    EXPECT_EQ (stage.gain.coefficient, 0.99f);
    EXPECT_EQ (stage.gain.inputWeight, 1.0f - 0.99f);
    EXPECT_EQ (stage.meterLevel, 0.0f);
    EXPECT_EQ (stage.getMeterLevelForUi (), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, OutputStageConstruction,
                          ::testing::Values (RateCase{44100.0f, 0.9999791f}, RateCase{48000.0f, 0.9999808f},
                                             RateCase{0.0f, 0.9999791f}, RateCase{-5.0f, 0.9999791f}));

// 5000 silent samples bring the gain smoother to its steady value before a test measures.
void settleGain (OutputStage& stage)
{
    for (int n = 0; n < 5000; ++n)
    {
        float l = 0.0f, r = 0.0f;
        stage.processSample (l, r);
    }
}

TEST (OutputStage, FadesInFromSilence)
{
    OutputStage stage (44100.0f);

    for (int n = 0; n < 100; ++n)
    {
        float l = 1.0f, r = 1.0f;
        stage.processSample (l, r);
    }

    // The smoother steps value = 0.99·value + 0.01·target from 0, so after 100 samples it is 1 −
    // 0.99^100 ≈ 0.634.
    EXPECT_NEAR (stage.gain.value, 0.634f, 0.001f);
}

TEST (OutputStage, VolumeZeroLeavesTheSmoothersResidue)
{
    OutputStage stage (44100.0f);
    EXPECT_TRUE (stage.setParameter ("sld_Volume", 0.0f));
    // The stage claims only its own volume id and refuses the engine's ids.
    EXPECT_FALSE (stage.setParameter ("sld_Pedal", 0.5f));
    EXPECT_EQ (stage.gainTarget, 0.0f);
    settleGain (stage);
    // At volume 0 the settled gain stays near 0.000099 rather than reaching zero, and a full-scale
    // sample comes out at that level.
    EXPECT_NEAR (stage.gain.value, 0.000099f, 0.00001f);

    float l = 1.0f, r = 1.0f;
    stage.processSample (l, r);
    EXPECT_NEAR (l, 0.000099f, 0.00001f);
}

TEST (OutputStage, MeterRisesAtOnceAndFallsToOnePercentInFiveSeconds)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        OutputStage stage (rate);
        settleGain (stage);
        const float g = stage.gain.value * stage.gain.coefficient + stage.gain.inputWeight; // next gain, nearly
        // Dividing by the gain the next sample will use makes the output 0.5, so the meter must
        // read 0.5 on that same sample.
        float l = 0.5f / g, r = 0.5f / g;
        stage.processSample (l, r);
        EXPECT_NEAR (stage.meterLevel, 0.5f, 1e-5f);
        EXPECT_EQ (stage.getMeterLevelForUi (), stage.meterLevel);

        for (int n = 0; n < (int) (rate * 5.0f); ++n)
        {
            float sl = 0.0f, sr = 0.0f;
            stage.processSample (sl, sr);
            ASSERT_EQ (stage.getMeterLevelForUi (), stage.meterLevel);
        }

        // 0.5 × 0.01 = 0.005 after five seconds of silence, at either rate.
        EXPECT_NEAR (stage.meterLevel, 0.005f, 0.0001f) << rate;
    }
}

TEST (OutputStage, OppositeChannelsCancelInTheMeter)
{
    OutputStage stage (44100.0f);
    settleGain (stage);
    float l = 0.8f, r = 0.8f;
    stage.processSample (l, r);
    const float level = stage.meterLevel;

    l = 0.5f;
    r = -0.5f;
    // Equal and opposite channels feed the meter zero, so it only takes one release step down from
    // its previous level.
    stage.processSample (l, r);
    EXPECT_EQ (stage.meterLevel, (level - 0.0f) * stage.meterRelease + 0.0f);
    EXPECT_LT (stage.meterLevel, level);
}

TEST (OutputStage, BlockProcessingGivesTheSameSamples)
{
    OutputStage a (44100.0f), b (44100.0f);
    a.setVolume (0.7f);
    b.setVolume (0.7f);
    std::vector<float> left (2000), right (2000);

    for (size_t i = 0; i < left.size (); ++i)
    {
        left[i] = std::sin ((float) i * 0.03f);
        right[i] = std::cos ((float) i * 0.05f);
    }

    auto bl = left, br = right;
    // The block call must give bit-identical samples and meter level to feeding the same input one
    // sample at a time.
    b.processBlock (bl.data (), br.data (), (int) bl.size ());

    for (size_t i = 0; i < left.size (); ++i)
    {
        a.processSample (left[i], right[i]);
        ASSERT_EQ (left[i], bl[i]);
        ASSERT_EQ (right[i], br[i]);
    }

    EXPECT_EQ (a.meterLevel, b.meterLevel);
}
} // namespace
