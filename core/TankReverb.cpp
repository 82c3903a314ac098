/*
 * Sizes the ten lines from the sample rate and the size control, and keeps resizes and processing
 * apart. processBlock takes the rebuild lock for each group of lockGroupSize samples and copies
 * the state into a Running. It steps four samples at a time with SSE2 where no line wraps, and one
 * at a time otherwise, then stores the state back and unlocks. setSize and clear wait for the
 * lock; the audio thread never waits.
 */
#include "core/TankReverb.h"

#include <algorithm>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
float validSampleRate (float sampleRate) noexcept
{
    return sampleRate > 0.0f ? sampleRate : 44100.0f;
}
} // namespace

TankReverb::TankReverb (float sampleRate)
    : rateScale (validSampleRate (sampleRate) * 0.000030517578125f) // 2^-15
{
    // Storage for the largest size the parameter can ask for, so that a resize
    // driven from the audio thread does not allocate.
    for (int l = 0; l < numLines; ++l)
        lines[l].reserve (lineLength (l, 1.5f));

    level = 0.25f;
    setSize (1.0f);
    decay = 0.425f;
    damping = 0.5f;
}

int TankReverb::lineLength (int line, float scale) const noexcept
{
    return std::max (1, (int) ((rateScale * (float) baseLengths[line]) * scale));
}

void TankReverb::setSize (float scale)
{
    lockForRebuild ();
    // Processing loads busy before its exchange, so during a resize it gives up with a plain load.
    busy.store (true, std::memory_order_release);

    for (int l : {0, 1, 2, 3, 4, 5, 8, 6, 7, 9})
        lines[l].resize (lineLength (l, scale));

    busy.store (false, std::memory_order_release);
    unlock ();
}

void TankReverb::processBlock (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += lockGroupSize)
    {
        // With 70 samples the groups are 0..31, 32..63 and 64..69.
        const int end = std::min (numSamples, start + lockGroupSize);

        // Silence rather than waiting: the audio thread never blocks on a resize or clear.
        if (busy.load (std::memory_order_acquire) || ! tryLock ())
        {
            for (int i = start; i < end; ++i)
            {
                left[i] = 0.0f;
                right[i] = 0.0f;
            }

            continue;
        }

        Running r (*this);

        for (int i = start; i < end;)
        {
#if defined(__SSE2__)
            if (end - i >= 4 && r.canRunFour ())
            {
                r.stepFour (left + i, right + i);
                i += 4;
                continue;
            }
#endif
            // Fewer than four samples are left, or a line would wrap within them.
            float l = left[i], rr = right[i];
            r.step (l, rr);
            left[i] = l;
            right[i] = rr;
            ++i;
        }

        // The write positions go back before unlocking, so a resize or clear that takes the lock
        // next is never overwritten by them.
        r.storeTo (*this);
        unlock ();
    }
}

#if defined(__SSE2__)
void TankReverb::Running::stepFour (float* left, float* right) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);

    auto allpassFour = [&] (int l, __m128 x)
    {
        // Each lane uses its own slot of the line, just as four successive allpass calls would,
        // since canRunFour ruled out a wrap.
        float* const slot = buffer[l] + writeIndex[l];
        const __m128 y = _mm_sub_ps (_mm_loadu_ps (slot), _mm_mul_ps (x, half));
        _mm_storeu_ps (slot, _mm_add_ps (_mm_mul_ps (y, half), x));

        if ((writeIndex[l] += 4) >= length[l])
            writeIndex[l] = 0;

        return y;
    };

    const __m128 inLeft = _mm_loadu_ps (left), inRight = _mm_loadu_ps (right);
    const __m128 x = _mm_mul_ps (_mm_add_ps (inLeft, inRight), half);
    const __m128 d = allpassFour (3, allpassFour (2, allpassFour (1, allpassFour (0, x))));
    const __m128 decayFour = _mm_set1_ps (decay);

    // Branch A reads line 9 before branch B writes it; all four values are older
    // than these samples.
    const __m128 a = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (buffer[9] + writeIndex[9]), decayFour), d);
    alignas (16) float yA[4], outA[4];
    _mm_store_ps (yA, allpassFour (5, allpassFour (4, a)));

    // The damping filter feeds each output into the next, so its lanes run in order.
    for (int j = 0; j < 4; ++j)
    {
        dampStateA = dampA * dampStateA + dampRestA * yA[j];
        outA[j] = dampStateA;
    }

    // Branch B reads line 8 one slot after each of branch A's writes: the slots
    // that A overwrites only in the following samples, so read before writing.
    float* const line8 = buffer[8] + writeIndex[8];
    const __m128 b = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (line8 + 1), decayFour), d);
    _mm_storeu_ps (line8, _mm_load_ps (outA));
    writeIndex[8] += 4;
    alignas (16) float yB[4], outB[4];
    _mm_store_ps (yB, allpassFour (7, allpassFour (6, b)));

    for (int j = 0; j < 4; ++j)
    {
        dampStateB = dampRestB * yB[j] + dampB * dampStateB;
        outB[j] = dampStateB;
    }

    _mm_storeu_ps (buffer[9] + writeIndex[9], _mm_load_ps (outB));

    if ((writeIndex[9] += 4) >= length[9])
        writeIndex[9] = 0;

    const __m128 levelFour = _mm_set1_ps (level);
    _mm_storeu_ps (left, _mm_add_ps (inLeft, _mm_mul_ps (_mm_load_ps (outA), levelFour)));
    _mm_storeu_ps (right, _mm_add_ps (inRight, _mm_mul_ps (_mm_load_ps (outB), levelFour)));
}
#endif

// Spins 65 tries before yielding, since the hold it waits out is short.
void TankReverb::lockForRebuild () noexcept
{
    // The audio thread holds the lock for at most a few dozen samples.
    for (int attempt = 0; ! tryLock (); ++attempt)
        if (attempt > 64)
            std::this_thread::yield ();
}

void TankReverb::clear ()
{
    lockForRebuild ();

    for (auto& line : lines)
        line.clear ();

    unlock ();
}

bool TankReverb::setParameter (const juce::String& id, float x)
{
    if (id == "sld_ReverbLevel")
    {
        level = x * x;
    }
    else if (id == "sld_ReverbDecay")
    {
        // For x up to 1, each branch's delayed output feeds the other at most 0.85 times.
        decay = x * 0.85f;
    }
    else if (id == "sld_ReverbDamp")
    {
        damping = x;
    }
    else if (id == "sld_ReverbSize")
    {
        // Maps 0..1 onto sizes 0.5..1.5, the range the constructor reserved storage for.
        setSize (x + 0.5f);
    }
    else
    {
        return false;
    }

    return true;
}
