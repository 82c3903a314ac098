#pragma once

/** One-pole parameter smoother used throughout the sound chain.

    Each step adds a tiny constant to the state before weighting it, which keeps
    the recursion out of the denormal range; for a constant input x the value
    settles at x + 0.000099 rather than at x. */
struct OnePoleSmoother
{
    float value = 0.0f;
    float coefficient = 0.99f;
    float inputWeight = 1.0f - 0.99f; // 0.0099999905 in single precision, deliberately not 0.01f

    /** Restores the initial state: value 0, coefficient 0.99, input weight 1 - 0.99. */
    void reset () noexcept;

    /** Advances the smoother by one sample towards x and returns the new value. */
    inline float step (float x) noexcept
    {
        const float inputPart = x * inputWeight;
        const float statePart = (value + 0.000001f) * coefficient;
        value = inputPart + statePart;
        return value;
    }
};
