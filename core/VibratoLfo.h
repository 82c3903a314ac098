#pragma once

#include "core/RelaxedAtomic.h"

/** The organ's vibrato oscillator: a phase in radians that reads a 513-entry
    table of half-amplitude sine values with linear interpolation. The phase
    belongs to the audio thread; the rate (increment) may be set from any. */
struct VibratoLfo
{
    static constexpr int tableSize = 512;

    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;                    // radians, 0 .. 2 pi
    RelaxedAtomic<float> increment = 0.0f; // radians per sample; the rate control, set from any thread
    float sine[tableSize + 1] = {};
    float tableScale = 81.48733f; // 512 / (2 pi)

    /** Sets the rate fields for a sample rate, the phase and increment to 0, and
        fills the sine table. */
    explicit VibratoLfo (float sampleRateHz);

    /** Advances the phase by one sample of the current rate, wrapping once past 2 pi. */
    inline void advance () noexcept { advance (increment); }

    /** Advances the phase by one sample of a rate read earlier (radians per
        sample), wrapping once past 2 pi. */
    inline void advance (float step) noexcept
    {
        phase = phase + step;

        if (phase > 6.2831855f)
            phase = phase - 6.2831855f;
    }

    /** The table value at the current phase, linearly interpolated. A phase of
        2 pi (or anything that maps to the last entry or beyond) reads the last
        entry, never past the table. */
    inline float valueAtPhase () const noexcept
    {
        const float p = phase * tableScale;
        const int n = (int) p;

        if (n >= tableSize)
            return sine[tableSize];

        return (sine[n + 1] - sine[n]) * (p - (float) n) + sine[n];
    }
};
