#pragma once

/** Two cascaded one-pole low-pass stages with the difference of the stages fed
    back into the first one (resonance). Every input gets 1e-8 added so the
    states never decay into denormals. */
struct ResonantLowpass
{
    float g = 0.0001f;     // cutoff coefficient, always within 0.0001 .. 0.9999
    float feedback = 0.0f; // resonance feedback
    float y1 = 0.0f;       // first stage
    float y2 = 0.0f;       // second stage, the output

    /** Sets the coefficients: k is the cutoff coefficient at 44100 Hz, q the resonance
        and rateFactor 44100 divided by the actual sample rate. The state is kept. */
    void configure (float k, float q, float rateFactor) noexcept;

    /** Clears both stages. */
    void clearState () noexcept
    {
        y1 = 0.0f;
        y2 = 0.0f;
    }

    /** Filters one sample and returns the output of the second stage. */
    inline float step (float x) noexcept
    {
        y1 = ((y1 - y2) * feedback + ((x + 0.00000001f) - y1)) * g + y1;
        y2 = (y1 - y2) * g + y2;
        return y2;
    }
};
