#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** A circular buffer of samples with a single write position. The oldest sample
    (written `length` writes ago) sits at the write position. */
struct DelayLine
{
    std::vector<float> buffer;
    std::int32_t length = 1;
    std::int32_t writeIndex = 0;

    DelayLine ();
    explicit DelayLine (int numSamples);

    /** Replaces the contents by numSamples zeros (numSamples >= 1) and rewinds the
        write position. Storage already reserved is reused, so resizing within the
        reserved capacity does not allocate. */
    void resize (int numSamples);

    /** Makes sure that resizing up to numSamples will not allocate. */
    void reserve (int numSamples);

    /** Zeros every sample and rewinds the write position; the length stays. */
    void clear () noexcept;

    /** The sample at the write position: written `length` writes ago. */
    inline float oldest () const noexcept { return buffer[(std::size_t) writeIndex]; }

    /** Stores x at the write position and advances it, wrapping at the end. */
    inline void writeAndAdvance (float x) noexcept
    {
        buffer[(std::size_t) writeIndex] = x;

        if (++writeIndex >= length)
            writeIndex = 0;
    }
};
