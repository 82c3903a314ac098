/*
 * Turns a cutoff coefficient given at 44100 Hz and a resonance into the filter's coefficients for
 * the actual sample rate.
 */
#include "core/ResonantLowpass.h"

void ResonantLowpass::configure (float k, float q, float rateFactor) noexcept
{
    float coefficient = k * rateFactor;

    if (coefficient < 0.0001f)
        coefficient = 0.0001f;

    if (coefficient > 0.9999f)
        coefficient = 0.9999f;

    g = coefficient;
    // For example, q 0.5 and g 0.5 give 0.5 / 0.5 + 0.5 = 1.5.
    feedback = q / (1.0f - g) + q;
}
