/*
 * Scales the stereo pair by a smoothed volume and follows its level with a peak meter.
 */
#include "core/OutputStage.h"

// At 44100 Hz five seconds is 220500 samples, so the release factor is 0.01^(1/220500), about
// 0.99998 per sample.
OutputStage::OutputStage (float sampleRateHz)
    : sampleRate (sampleRateHz > 0.0f ? sampleRateHz : 44100.0f)
{
    // Falls to 1 % of a level in five seconds.
    meterRelease = expf (logf (0.01f) / (sampleRate * 5000.0f * 0.001f));
}

bool OutputStage::setParameter (const juce::String& id, float x) noexcept
{
    if (id != "sld_Volume")
        return false;

    setVolume (x);
    return true;
}

void OutputStage::processBlock (float* left, float* right, int numSamples) noexcept
{
    // The loop works on local copies, written back once after it, so the atomic volume target is
    // read once and stays fixed for the block.
    OnePoleSmoother smoother = gain;
    float meter = meterLevel;
    const float target = gainTarget, release = meterRelease;

    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i], r = right[i];
        step (smoother, meter, target, release, l, r);
        left[i] = l;
        right[i] = r;
    }

    gain = smoother;
    meterLevel = meter;
    meterLevelForUi.store (meter, std::memory_order_relaxed);
}
