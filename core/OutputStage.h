#pragma once

#include "core/OnePoleSmoother.h"
#include "core/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>

/** Last step of the sound chain: applies the smoothed volume to the pair and
    measures the output level (instant rise, release to 1 % in five seconds).

    Processing runs on the audio thread, which alone writes the meter. The
    volume may be set from any thread (one atomic value, read once per block),
    and the meter's copy for the editor may be read from any thread. */
class OutputStage
{
public:
    /** A sample rate of 0 or below (or not a number) is treated as 44100 Hz. */
    explicit OutputStage (float sampleRate);

    /** Applies the volume to the pair in place and updates the meter. */
    inline void processSample (float& left, float& right) noexcept
    {
        step (gain, meterLevel, gainTarget, meterRelease, left, right);
        meterLevelForUi.store (meterLevel, std::memory_order_relaxed);
    }

    /** processSample for each pair of a block in turn. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** Sets the volume from "sld_Volume" (the normalised value, no curve). */
    void setVolume (float x) noexcept { gainTarget = x; }

    /** Applies "sld_Volume"; returns false for any other id. */
    bool setParameter (const juce::String& id, float x) noexcept;

    /** The meter level for the editor; safe to read from any thread. */
    float getMeterLevelForUi () const noexcept { return meterLevelForUi.load (std::memory_order_relaxed); }

    RelaxedAtomic<float> gainTarget = 1.0f; // control: the volume
    OnePoleSmoother gain;
    float sampleRate = 44100.0f;
    float meterLevel = 0.0f;
    float meterRelease = 0.0f;
    std::atomic<float> meterLevelForUi{0.0f};

private:
    static inline void step (OnePoleSmoother& smoother, float& meter, float target, float release, float& left,
                             float& right) noexcept
    {
        const float g = smoother.step (target);
        left = left * g;
        right = right * g;

        const float m = std::abs ((left + right) * 0.5f);

        // Both candidates are computed and one is chosen, without a jump that the
        // signal would make unpredictable.
        const float released = (meter - m) * release + m;
        meter = m > meter ? m : released;
    }
};
