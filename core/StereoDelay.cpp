/*
 * Sizes both lines to half a second at the checked rate and maps the normalised controls;
 * processBlock copies the state into a local Running once, steps it for each sample, and writes it
 * back once, so each control is read once per block.
 */
#include "core/StereoDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
float validSampleRate (float sampleRate) noexcept
{
    return sampleRate > 0.0f ? sampleRate : 44100.0f;
}

int lineLengthFor (float sampleRate) noexcept
{
    // At 48000 Hz each line holds 24000 samples; the max keeps at least one slot.
    return std::max (1, (int) (validSampleRate (sampleRate) * 0.5f));
}
} // namespace

StereoDelay::StereoDelay (float sampleRateHz)
    : left (lineLengthFor (sampleRateHz))
    , right (lineLengthFor (sampleRateHz))
    , sampleRate (validSampleRate (sampleRateHz))
{
    // The smoothed time covers 99 % of a change in 250 ms.
    timeSmoothing = expf (logf (0.01f) / (sampleRate * 250.0f * 0.001f));
}

void StereoDelay::processBlock (const float* input, float* outLeft, float* outRight, int numSamples) noexcept
{
    Running r (*this);

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = input[i];
        float l, rr;
        r.step (s, l, rr);
        outLeft[i] = l;
        outRight[i] = rr;
    }

    r.storeTo (*this);
}

void StereoDelay::clear () noexcept
{
    // Matching the target ends the glide at once, so reads start at the set delay time on the
    // emptied lines.
    smoothedTime = time;
    left.clear ();
    right.clear ();
}

bool StereoDelay::setParameter (const juce::String& id, float x) noexcept
{
    // Squared for a finer low end: 0.5 gives a level of 0.25.
    if (id == "sld_DelayLevel")
        level = x * x;
    else if (id == "sld_DelayTime")
        time = x;
    else if (id == "sld_DelayFeedback")
        feedback = x * 0.95f;
    else if (id == "sld_DelaySpread")
        spread = x;
    else
        return false;

    return true;
}
