#pragma once

#include "core/DelayLine.h"
#include "core/OnePoleSmoother.h"
#include "core/RelaxedAtomic.h"

#include <juce_core/juce_core.h>

/** Ping-pong delay between the organ engine and the reverb: the dry sample on
    both sides plus a left line, a right line fed by the left line's output, and
    the right output fed back into the left line. Both lines hold half a second;
    the delay time glides, the right time is the left time scaled by the spread.

    processSample and processBlock run on the audio thread and never allocate.
    The four controls may be set from any thread: each is one atomic value
    (relaxed order) that processSample, or processBlock once per block, reads;
    clear() must not overlap processing. */
class StereoDelay
{
public:
    /** A sample rate of 0 or below (or not a number) is treated as 44100 Hz. */
    explicit StereoDelay (float sampleRate);

    /** One sample: input is the engine's mono sample; the pair is written to the outputs. */
    inline void processSample (float input, float& outLeft, float& outRight) noexcept
    {
        Running r (*this);
        r.step (input, outLeft, outRight);
        r.storeTo (*this);
    }

    /** processSample for each sample of a block in turn. input may be the same
        buffer as outLeft. */
    void processBlock (const float* input, float* outLeft, float* outRight, int numSamples) noexcept;

    /** Empties both lines and lets the smoothed time jump to its target. */
    void clear () noexcept;

    /** Applies a parameter's normalised value when the id is one of the delay's
        controls ("sld_DelayLevel", "sld_DelayTime", "sld_DelayFeedback",
        "sld_DelaySpread"); returns false for any other id. */
    bool setParameter (const juce::String& id, float x) noexcept;

    DelayLine left;
    DelayLine right;
    RelaxedAtomic<float> level = 0.0f;    // control: wet level target
    RelaxedAtomic<float> time = 0.0f;     // control: delay time target, fraction of the line (0 .. 1)
    RelaxedAtomic<float> feedback = 0.0f; // control: right output into the left line
    RelaxedAtomic<float> spread = 0.0f;   // control: right time relative to the left time
    float leftOut = 0.0f;
    float rightOut = 0.0f;
    float sampleRate = 44100.0f;
    float smoothedTime = 0.0f;
    float timeSmoothing = 0.0f;
    OnePoleSmoother levelSmoother;

private:
    /** The per-sample state in local form, so that a block can be processed
        without the outputs being taken for writes to it. */
    struct Running
    {
        explicit Running (StereoDelay& d) noexcept
            : leftBuffer (d.left.buffer.data ())
            , rightBuffer (d.right.buffer.data ())
            , leftLength (d.left.length)
            , rightLength (d.right.length)
            , leftWrite (d.left.writeIndex)
            , rightWrite (d.right.writeIndex)
            , level (d.level)
            , time (d.time)
            , feedback (d.feedback)
            , spread (d.spread)
            , leftOut (d.leftOut)
            , rightOut (d.rightOut)
            , smoothedTime (d.smoothedTime)
            , timeSmoothing (d.timeSmoothing)
            , levelSmoother (d.levelSmoother)
        {
        }

        void storeTo (StereoDelay& d) const noexcept
        {
            d.left.writeIndex = leftWrite;
            d.right.writeIndex = rightWrite;
            d.leftOut = leftOut;
            d.rightOut = rightOut;
            d.smoothedTime = smoothedTime;
            d.levelSmoother = levelSmoother;
        }

        inline void step (float input, float& outLeft, float& outRight) noexcept
        {
            smoothedTime = (smoothedTime - time) * timeSmoothing + time;

            const float leftLengthF = (float) leftLength;
            leftOut =
                readInterpolated (leftBuffer, leftLength, leftWrite, (leftLengthF - leftLengthF * smoothedTime) - 1.0f);
            leftBuffer[leftWrite] = rightOut * feedback + input;

            if (++leftWrite >= leftLength)
                leftWrite = 0;

            const float rightLengthF = (float) rightLength;
            rightOut = readInterpolated (rightBuffer, rightLength, rightWrite,
                                         (rightLengthF - (smoothedTime * spread) * rightLengthF) - 1.0f);
            rightBuffer[rightWrite] = leftOut;

            if (++rightWrite >= rightLength)
                rightWrite = 0;

            const float g = levelSmoother.step (level);
            outLeft = g * leftOut + input;
            outRight = input + g * rightOut;
        }

        float* leftBuffer;
        float* rightBuffer;
        int leftLength, rightLength, leftWrite, rightWrite;
        float level, time, feedback, spread, leftOut, rightOut, smoothedTime, timeSmoothing;
        OnePoleSmoother levelSmoother;
    };

    /** Reads the line `offset` samples after its oldest sample (at the write
        position), linearly interpolated. The offset is limited to 0 .. length - 1,
        so the delay never exceeds the line's length and every read stays inside the
        stored history. */
    static inline float readInterpolated (const float* buffer, int length, int writeIndex, float offset) noexcept
    {
        const float maxOffset = (float) (length - 1);

        if (! (offset >= 0.0f))
            offset = 0.0f;
        else if (offset > maxOffset)
            offset = maxOffset;

        const int n = (int) offset;
        const float f = offset - (float) n;

        int a = writeIndex + n;

        if (a >= length)
            a -= length;

        int b = a + 1;

        if (b >= length)
            b -= length;

        const float sampleA = buffer[a];
        return (buffer[b] - sampleA) * f + sampleA;
    }
};
