#pragma once

#include "core/DelayLine.h"
#include "core/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** Stereo reverb: the pair is summed to mono, diffused by four allpasses in
    series and fed into a tank of two cross-coupled branches (two allpasses, a
    one-pole damping filter and a delay line each). Branch A's damped output is
    added to the left channel, branch B's to the right, scaled by the level.

    setSize rebuilds the ten lines while holding the reverb's lock; processSample
    only tries that lock and leaves the pair silent for a sample it cannot take,
    so a resize and a processed sample never overlap. Resizing within the size
    range of the parameter (0.5 .. 1.5) reuses storage reserved at construction.

    The level, decay and damping controls may be set from any thread: each is
    one atomic value (relaxed order) that processing reads once per sample, or
    once per group of samples in processBlock. Both branches' damping weights
    are derived on the audio thread from the one damping value, so a filter
    never runs with the weight of one setting and the rest of another. */
class TankReverb
{
public:
    static constexpr int numLines = 10;
    static constexpr int baseLengths[numLines] = {123, 245, 725, 1156, 1975, 2274, 2156, 1856, 3123, 2945};

    /** A sample rate of 0 or below (or not a number) is treated as 44100 Hz. */
    explicit TankReverb (float sampleRate);

    /** Rebuilds the lines, empty, for a size (1.0 = the base lengths). */
    void setSize (float scale);

    /** Adds the reverb to the stereo pair in place (silence while a resize runs). */
    inline void processSample (float& left, float& right) noexcept
    {
        if (busy.load (std::memory_order_acquire) || ! tryLock ())
        {
            left = 0.0f;
            right = 0.0f;
            return;
        }

        processUnlocked (left, right);
        unlock ();
    }

    /** The same as processSample on each pair of the block in turn, taking the
        lock once per group of lockGroupSize samples: a group that meets a resize
        in progress is silent. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    static constexpr int lockGroupSize = 32;

    /** Empties the ten lines; lengths, damping states and controls stay. */
    void clear ();

    /** Applies a parameter's normalised value when the id is one of the reverb's
        controls ("sld_ReverbLevel", "sld_ReverbDecay", "sld_ReverbDamp",
        "sld_ReverbSize"); returns false for any other id. */
    bool setParameter (const juce::String& id, float x);

    /** The largest weight the damping filters give their state. At a damping of
        1 the weight would be 1 and a filter, whose input then weighs 0, would
        hold its last value for ever, so the tank would put out a constant; with
        the weight of the control's last step below 1 the tail dies away. */
    static constexpr float maxDampingWeight = 0.999f;

    /** The weights of a damping filter's state and input for a damping value:
        the value, capped at maxDampingWeight, and 1 - value. Every value below
        the maximum keeps exactly these two. */
    struct DampingWeights
    {
        float state, input;
    };
    static DampingWeights dampingWeights (float damping) noexcept
    {
        return {damping >= 1.0f ? maxDampingWeight : damping, 1.0f - damping};
    }

    std::atomic<bool> busy{false};
    float rateScale = 1.0f;              // sampleRate / 32768
    RelaxedAtomic<float> level = 0.25f;  // control: wet level
    RelaxedAtomic<float> decay = 0.425f; // control: each branch's delayed output into the other
    RelaxedAtomic<float> damping = 0.5f; // control: both damping filters (see dampingWeights)
    DelayLine lines[numLines];
    float dampStateA = 0.0f;
    float dampStateB = 0.0f;

private:
    /** The per-sample state in local form (see processBlock). */
    struct Running
    {
        explicit Running (TankReverb& r) noexcept
            : level (r.level)
            , decay (r.decay)
            , dampStateA (r.dampStateA)
            , dampStateB (r.dampStateB)
        {
            const auto weights = dampingWeights (r.damping);
            dampA = dampB = weights.state;
            dampRestA = dampRestB = weights.input;

            for (int l = 0; l < numLines; ++l)
            {
                buffer[l] = r.lines[l].buffer.data ();
                length[l] = r.lines[l].length;
                writeIndex[l] = r.lines[l].writeIndex;
            }
        }

        void storeTo (TankReverb& r) const noexcept
        {
            for (int l = 0; l < numLines; ++l)
                r.lines[l].writeIndex = writeIndex[l];

            r.dampStateA = dampStateA;
            r.dampStateB = dampStateB;
        }

        inline float oldest (int l) const noexcept { return buffer[l][writeIndex[l]]; }

        inline void writeAndAdvance (int l, float x) noexcept
        {
            buffer[l][writeIndex[l]] = x;

            if (++writeIndex[l] >= length[l])
                writeIndex[l] = 0;
        }

        /** Allpass with gain 0.5 on line l. */
        inline float allpass (int l, float x) noexcept
        {
            const float y = oldest (l) - x * 0.5f;
            writeAndAdvance (l, y * 0.5f + x);
            return y;
        }

        inline void step (float& left, float& right) noexcept
        {
            const float x = (left + right) * 0.5f;
            const float d = allpass (3, allpass (2, allpass (1, allpass (0, x))));

            const float a = oldest (9) * decay + d;
            const float yA = allpass (5, allpass (4, a));
            dampStateA = dampA * dampStateA + dampRestA * yA;
            writeAndAdvance (8, dampStateA);

            const float b = oldest (8) * decay + d;
            const float yB = allpass (7, allpass (6, b));
            dampStateB = dampRestB * yB + dampB * dampStateB;
            writeAndAdvance (9, dampStateB);

            left = left + dampStateA * level;
            right = right + dampStateB * level;
        }

        /** True when the next four samples can be processed together: no line's
            write position wraps within them (line 8 is read one slot ahead), so
            every read of the four samples finds data written before them. */
        inline bool canRunFour () const noexcept
        {
            for (int l = 0; l < numLines; ++l)
                if (writeIndex[l] + 4 + (l == 8 ? 1 : 0) > length[l])
                    return false;

            return true;
        }

        /** Four samples at once; each lane computes exactly what step would. */
        void stepFour (float* left, float* right) noexcept;

        float* buffer[numLines];
        int length[numLines];
        int writeIndex[numLines];
        float level, decay, dampStateA, dampStateB, dampA, dampRestA, dampB, dampRestB;
    };

    inline void processUnlocked (float& left, float& right) noexcept
    {
        Running r (*this);
        r.step (left, right);
        r.storeTo (*this);
    }

    int lineLength (int line, float scale) const noexcept;

    /** The rebuild lock: setSize and clear hold it, processing only tries it.
        Releasing is a plain release store, so an uncontended try and release cost
        one atomic exchange per sample (juce::SpinLock releases with a full fence). */
    bool tryLock () noexcept { return ! rebuilding.exchange (true, std::memory_order_acquire); }
    void unlock () noexcept { rebuilding.store (false, std::memory_order_release); }
    void lockForRebuild () noexcept;

    std::atomic<bool> rebuilding{false};
};
