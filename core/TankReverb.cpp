#include "core/TankReverb.h"

#include <algorithm>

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
    dampA = 0.5f;
    dampRestA = 0.5f;
    dampB = 0.5f;
    dampRestB = 0.5f;
}

int TankReverb::lineLength (int line, float scale) const noexcept
{
    return std::max (1, (int) ((rateScale * (float) baseLengths[line]) * scale));
}

void TankReverb::setSize (float scale)
{
    const juce::SpinLock::ScopedLockType rebuild (lock);
    busy.store (true, std::memory_order_release);

    for (int l : { 0, 1, 2, 3, 4, 5, 8, 6, 7, 9 })
        lines[l].resize (lineLength (l, scale));

    busy.store (false, std::memory_order_release);
}

void TankReverb::processBlock (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += lockGroupSize)
    {
        const int end = std::min (numSamples, start + lockGroupSize);

        if (busy.load (std::memory_order_acquire) || ! lock.tryEnter())
        {
            for (int i = start; i < end; ++i)
            {
                left[i] = 0.0f;
                right[i] = 0.0f;
            }

            continue;
        }

        Running r (*this);

        for (int i = start; i < end; ++i)
        {
            float l = left[i], rr = right[i];
            r.step (l, rr);
            left[i] = l;
            right[i] = rr;
        }

        r.storeTo (*this);

        lock.exit();
    }
}

void TankReverb::clear()
{
    const juce::SpinLock::ScopedLockType rebuild (lock);

    for (auto& line : lines)
        line.clear();
}

bool TankReverb::setParameter (const juce::String& id, float x)
{
    if (id == "sld_ReverbLevel")
    {
        level = x * x;
    }
    else if (id == "sld_ReverbDecay")
    {
        decay = x * 0.85f;
    }
    else if (id == "sld_ReverbDamp")
    {
        dampA = x;
        dampRestA = 1.0f - x;
        dampB = x;
        dampRestB = 1.0f - x;
    }
    else if (id == "sld_ReverbSize")
    {
        setSize (x + 0.5f);
    }
    else
    {
        return false;
    }

    return true;
}
