/*
 * Builds and rewinds the circular sample buffer. Both constructors and resize leave at least one
 * zeroed sample, so oldest and writeAndAdvance index valid storage.
 */
#include "core/DelayLine.h"

#include <algorithm>

DelayLine::DelayLine ()
    : buffer (1, 0.0f)
{
}

DelayLine::DelayLine (int numSamples)
{
    resize (numSamples);
}

void DelayLine::resize (int numSamples)
{
    length = std::max (1, numSamples);
    buffer.assign ((std::size_t) length, 0.0f);
    writeIndex = 0;
}

void DelayLine::reserve (int numSamples)
{
    buffer.reserve ((std::size_t) std::max (1, numSamples));
}

void DelayLine::clear () noexcept
{
    std::fill (buffer.begin (), buffer.end (), 0.0f);
    writeIndex = 0;
}
