/*
 * Fills one sine period over 512 entries at half amplitude, repeating entry 0 at the end for
 * interpolation.
 */
#include "core/VibratoLfo.h"

#include <cmath>

VibratoLfo::VibratoLfo (float sampleRateHz)
    : sampleRate (sampleRateHz)
    , inverseSampleRate (1.0f / sampleRateHz)
{
    for (int i = 0; i < tableSize; ++i)
        sine[i] = (float) (std::sin ((double) ((float) i * 0.012271847f)) * 0.5);

    sine[tableSize] = sine[0];
}
