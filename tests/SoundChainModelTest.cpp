// The whole sound chain (organ engine, stereo delay, tank reverb, output stage)
// against a second plain model, written separately from the engine's reference
// model and from the chain's code: every step once per sample, in the order of
// the chain's description, with its own tables, lines and random generator.
// The chain runs as the processor runs it (engine block, then delay, reverb and
// output stage on the same block), with notes and controls between blocks; every
// output pair must match bit for bit.

#include <gtest/gtest.h>

#include <ostream>

#include "core/OrganSynth.h"
#include "core/OutputStage.h"
#include "core/StereoDelay.h"
#include "core/TankReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// A rate of zero or below falls back to 44100, so a Case with 0 Hz runs the model at 44100; every
// model part calls this before it derives anything from the rate.
float usableRate (float sampleRate)
{
    return sampleRate > 0.0f ? sampleRate : 44100.0f;
}

// One-pole smoother. Each step moves the value a hundredth of the way toward the input. The state
// gets a tiny offset before the multiply, so the value never settles exactly on the target.
struct ModelSmoother
{
    float value = 0.0f, coefficient = 0.99f, inputWeight = 1.0f - 0.99f;

    float step (float x)
    {
        const float inputPart = x * inputWeight;
        // From 0 toward a target of 1, the first step gives 0.01 + 0.00000099: the offset is
        // scaled by the coefficient like the state.
        const float statePart = (value + 0.000001f) * coefficient;
        value = inputPart + statePart;
        return value;
    }
};

// Two-stage resonant low-pass. y1 and y2 are its two states, and y2 is the output. Only configure
// sets g and feedback, so a filter that was never configured has g = 0 and its states never move.
struct ModelFilter
{
    float g = 0.0f, feedback = 0.0f, y1 = 0.0f, y2 = 0.0f;

    void configure (float k, float q, float rateFactor)
    {
        // The cutoff is scaled by 44100 / rate, so a filter keeps its frequency across rates. At
        // 96000 Hz, bassFilter's 0.023 becomes about 0.0106. The clamp keeps g inside (0, 1),
        // where 1 - g cannot be zero in the feedback term.
        float c = k * rateFactor;

        if (c < 0.0001f)
            c = 0.0001f;

        if (c > 0.9999f)
            c = 0.9999f;

        g = c;
        feedback = q / (1.0f - g) + q;
    }

    float step (float x)
    {
        // The tiny constant added to the input keeps the states from ever sitting at exactly zero.
        // It counts toward bit-exactness, so it must match the engine.
        y1 = ((y1 - y2) * feedback + ((x + 0.00000001f) - y1)) * g + y1;
        y2 = (y1 - y2) * g + y2;
        return y2;
    }
};

// Circular buffer. writeIndex always points at the oldest sample, which is the next one to be
// overwritten, so oldest() is a full line length of delay.
struct ModelLine
{
    std::vector<float> samples;
    int length = 1, writeIndex = 0;

    // Also used to clear a line: it zeroes every sample and restarts at index 0, and the length
    // can stay the same.
    void create (int n)
    {
        length = n;
        samples.assign ((size_t) n, 0.0f);
        writeIndex = 0;
    }

    float oldest () const { return samples[(size_t) writeIndex]; }

    void write (float x)
    {
        samples[(size_t) writeIndex] = x;
        writeIndex = writeIndex + 1;

        // With a length of 3, writes go to indices 0, 1, 2 and then wrap back to 0.
        if (writeIndex == length)
            writeIndex = 0;
    }
};

// Per-sample model of the organ engine. It holds 85 wavetables for 12 pitch classes over seven
// octaves, plus one extra. A key scanner with four contacts per key, click and hum generators,
// vibrato and the final filters fill out the model. Its two random sources are draw() for key
// timing and noise() for click and hum noise, and both must advance in the same order as the
// engine's.
struct ModelOrgan
{
    std::uint32_t randomState = 1;
    double noiseState = 19.19191919191919;
    float sampleRate, rateFactor, noteFrequency[128];
    int tableLength[85];
    std::vector<float> tables[85], hum;
    int humLength = 0, humPosition = 0;
    float phase[12], phaseIncrement[12], tone[85] = {};
    float humLevel = 0.0f, toneLeakLevel = 0.0f;
    bool keyDown[61] = {};
    int mixture[49][4];
    float travel[61] = {}, attackRate[61] = {}, releaseRate[61] = {}, threshold[61][4] = {}, level[61][4] = {};
    float contactRamp;
    bool contactClick = false, releaseClick = false;
    int clickPosition = 0, clickLength = 0;
    float clickAmount = 0.55f, clickGain = 0.0f, releaseClickGain = 0.0f, clickOffset = 0.0f;
    float heldKeys = 0.0f, sagTarget = 1.0f, vibratoDepth = 0.015f;
    bool vibratoOn = false;
    float drawbar[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    float pedal = 1.0f;
    float lfoInverseRate, lfoPhase = 0.0f, lfoIncrement = 0.0f, sine[513];
    ModelFilter sineFilter, lowCutFilter, bassFilter, noiseFilter;
    ModelSmoother pedalSmoother, sagSmoother;

    // Linear congruential step that starts from randomState 1. It keeps 15 bits of the new state
    // and scales them into [0, 1).
    float draw ()
    {
        randomState = randomState * 214013u + 2531011u;
        return (float) ((randomState >> 16) & 0x7FFFu) * 3.051757e-5f;
    }

    // Squares the state and keeps the fractional part, which maps to [-1, 1); adding 19 feeds the
    // next call. The int32 cast truncates toward zero, and the state stays positive, so this is
    // the floor.
    float noise ()
    {
        double y = noiseState * noiseState;
        y = y - (double) (std::int32_t) y;
        const float out = (float) ((y - 0.5) * 2.0);
        noiseState = y + 19.0;
        return out;
    }

    // The order of the steps counts. buildHum draws from noise() and noiseFilter, so render starts
    // from the state the constructor leaves them in.
    ModelOrgan (float rate, float tuningHz)
    {
        sampleRate = usableRate (rate);
        rateFactor = 44100.0f / sampleRate;

        // Each note's frequency is r times the one below. Starting from tuningHz / 64 and stepping
        // three times gives note 0; after 69 more steps, note 69 lands on tuningHz.
        const double r = 1.059463094359;
        double a = (double) tuningHz * 0.015625;
        a = a * r;
        a = a * r;
        a = a * r;

        for (int n = 0; n < 128; ++n)
        {
            noteFrequency[n] = (float) a;
            a = a * r;
        }

        // Each key from 12 up gets four mixture ranks at fixed offsets. A rank above table 84
        // folds down an octave: for m = 48, {79, 84, 88, 96} becomes {79, 84, 76, 84}.
        for (int m = 0; m < 49; ++m)
        {
            int ranks[4] = {m + 31, m + 36, m + 40, m + 48};

            for (int& t : ranks)
                if (t > 84)
                    t -= 12;

            if (ranks[3] > 84)
                ranks[3] -= 12;

            std::copy (ranks, ranks + 4, mixture[m]);
        }

        for (int k = 0; k < 12; ++k)
        {
            phase[k] = 0.0f;
            phaseIncrement[k] = 1.0f;
        }

        lfoInverseRate = 1.0f / sampleRate;

        for (int i = 0; i < 512; ++i)
            sine[i] = (float) (std::sin ((double) ((float) i * 0.012271847f)) * 0.5);

        sine[512] = sine[0];
        bassFilter.configure (0.023f, 0.9f, rateFactor);
        lowCutFilter.configure (0.012f, 0.01f, rateFactor);
        sineFilter.configure (0.06f, 0.0f, rateFactor);
        noiseFilter.configure (0.75f, 0.1f, rateFactor);
        // Each contact's level ramps from 0 to 1 over 2 ms of samples. At 44100 that is 88.2
        // samples, so one step adds about 0.0113.
        contactRamp = 1.0f / (sampleRate * 0.002f);
        buildToneTables ();
        buildHum ();
        lfoIncrement = lfoInverseRate * 40.212387f;
        updateClickGain ();
    }

    // Each pitch class gets one integer table length, its period at notes 36 to 47. Higher octaves
    // reuse that length and fit 2, 4 … periods into it, so every table loops seamlessly at the
    // same phase.
    void buildToneTables ()
    {
        int lengths[12];
        float frequencies[12];

        for (int k = 0; k < 12; ++k)
        {
            // The frequency is recomputed from the truncated length, so it is the exact frequency
            // the table plays. At 44100 with A at 440, note 36 gives a length of 674, about 65.43
            // Hz.
            lengths[k] = (int) (sampleRate / noteFrequency[36 + k]);
            frequencies[k] = sampleRate / (float) lengths[k];
        }

        const float radiansPerSample = 6.2831855f / sampleRate;

        // Table t is pitch class t % 12 in octave t / 12. Table 84 is pitch class 0 one octave
        // above table 72, and render reads it with phase[0].
        for (int t = 0; t < 85; ++t)
        {
            const int k = t == 84 ? 0 : t % 12;
            const int octaves = t == 84 ? 7 : t / 12;
            const int length = lengths[k];
            tableLength[t] = length;
            float frequency = frequencies[k];

            for (int j = 0; j < octaves; ++j)
                frequency = frequency * 2.0f;

            ModelFilter filter;
            filter.configure ((float) t * 0.0047058826f + 0.295f, 0.01f, rateFactor);
            // Only odd harmonics below half the rate are summed, so the wave is band-limited. The
            // gain and the filter's cutoff both rise with the table index.
            const int bound = (int) (sampleRate * 0.5f / frequency);
            const float gain = (float) t * 0.012941177f + 0.3f;
            std::vector<float> computed ((size_t) (2 * length));

            for (int i = 0; i < 2 * length; ++i)
            {
                const float w = (float) i * radiansPerSample * frequency;
                float sum = 0.0f;

                for (int h = 1; h < bound; h += 2)
                {
                    float x = (float) h * w;
                    // Wraps the angle into about [-π, π) before sinf, so that sinf sees the same
                    // argument as in the engine's table code.
                    const int turns = (int) ((x - 3.1415927f) * 0.15915494f) + 1;
                    x = x - 6.2831855f * (float) turns;
                    sum = sum + sinf (x) / (float) h;
                }

                computed[(size_t) i] = (gain * filter.step (sum)) * 0.05f;
            }

            // The filter runs over two table lengths. The kept copy starts half a length in, which
            // skips the filter's settling. One extra copy of sample 0 at the end lets
            // interpolation read index length without wrapping.
            tables[t].assign (computed.begin () + length / 2, computed.begin () + length / 2 + length);
            tables[t].push_back (tables[t][0]);
        }
    }

    void buildHum ()
    {
        // The hum period is a whole number of samples (882 at 44100), and the table holds 32
        // periods. A softened square wave has filtered noise added to it.
        const int period = (int) (sampleRate / 50.0f);
        const float frequency = sampleRate / (float) period;
        const float radiansPerSample = 6.2831855f / sampleRate;
        humLength = 32 * period;

        for (int i = 0; i < humLength; ++i)
        {
            const float n = noise ();
            const float y = noiseFilter.step (n * 0.2f);
            const float angle = (float) i * radiansPerSample * frequency;
            hum.push_back ((float) (std::tanh (5.0 * std::sin ((double) angle)) * (double) 0.3f + (double) y));
        }
    }

    // The click gain follows the four lower drawbars and the click amount. set calls this after
    // every drawbar or key-click change.
    void updateClickGain ()
    {
        const float footage = (((0.0f + drawbar[0]) + drawbar[1]) + drawbar[2]) + drawbar[3];
        clickGain = (footage * clickAmount) * 0.005f;
    }

    // Only notes 36 to 96 map to keys 0 to 60; others are ignored. Each press draws six random
    // values in a fixed order: four contact thresholds, a click offset, a click length, then the
    // attack rate, with the length's draw coming before the rate's.
    void noteOn (int midiNote)
    {
        const int i = midiNote - 36;

        if (i < 0 || i > 60)
            return;

        for (int c = 0; c < 4; ++c)
        {
            level[i][c] = 0.0f;
            threshold[i][c] = draw ();
        }

        clickOffset = (draw () - 0.5f) * 0.1f;
        // Held keys make the sag target lower: with 4 keys it is 0.92, and from 20 keys on it
        // stays at 0.6. The count is capped at 61.
        heldKeys = std::min (heldKeys + 1.0f, 61.0f);
        sagTarget = 1.0f - std::min (0.4f, heldKeys * 0.02f);
        clickLength = (int) (draw () * 60.0f + 20.0f);
        attackRate[i] = (1.0f / sampleRate) * (draw () * 120.0f + 100.0f);
        keyDown[i] = true;
    }

    // Keys that are not down return before any draw, so a spurious release leaves the random
    // sequence untouched.
    void noteOff (int midiNote, int velocity)
    {
        const int i = midiNote - 36;

        if (i < 0 || i > 60 || ! keyDown[i])
            return;

        heldKeys = std::max (heldKeys - 1.0f, 0.0f);
        releaseClickGain = ((float) velocity * 0.007874016f) * clickGain;
        sagTarget = 1.0f - std::min (0.4f, heldKeys * 0.02f);
        clickPosition = 0;
        clickLength = (int) (draw () * 60.0f + 20.0f);

        // Only keys above the bass range (12 and up) start a release click. Its gain is
        // proportional to velocity, so velocity 0 gives a silent click.
        if (i > 11)
            releaseClick = true;

        releaseRate[i] = (1.0f / sampleRate) * (draw () * 60.0f + 120.0f);
        keyDown[i] = false;
    }

    void reset ()
    {
        for (int i = 0; i < 61; ++i)
        {
            travel[i] = 0.0f;
            keyDown[i] = false;

            for (int c = 0; c < 4; ++c)
                threshold[i][c] = level[i][c] = 0.0f;
        }

        bassFilter.y1 = bassFilter.y2 = 0.0f;
        lowCutFilter.y1 = lowCutFilter.y2 = 0.0f;
        heldKeys = 0.0f;
        sagTarget = 1.0f;
    }

    // Sums key i's four mixture tables. The key is offset by 12 because mixtures exist only for
    // keys 12 to 60.
    float mixtureSum (int i) const
    {
        const int* m = mixture[i - 12];
        return ((tone[m[0]] + tone[m[1]]) + tone[m[2]]) + tone[m[3]];
    }

    // One phase drives every octave of a pitch class: with a count of 7, it reads tables k, k+12 …
    // k+72. When the phase sits exactly at the length, next wraps to 0 while n reads the appended
    // guard sample.
    void readTones (int k, int table, int tableCount)
    {
        const int n = (int) phase[k];
        const int next = n + 1 < tableLength[k] ? n + 1 : 0;
        const float f = phase[k] - (float) n;

        for (int j = 0; j < tableCount; ++j)
        {
            const auto& t = tables[table + 12 * j];
            tone[table + 12 * j] = (t[(size_t) next] - t[(size_t) n]) * f + t[(size_t) n];
        }
    }

    // Produces one mono sample. Vibrato is added to every pitch-class phase, then all tables are
    // read, then the click, then the key scan builds four buses plus bass, and the filters come
    // last.
    float render ()
    {
        float v = 0.0f;

        if (vibratoOn)
        {
            lfoPhase = lfoPhase + lfoIncrement;

            if (lfoPhase > 6.2831855f)
                lfoPhase = lfoPhase - 6.2831855f;

            const float p = lfoPhase * 81.48733f;
            const int n = (int) p;
            // A phase of 2 pi gives n = 512 with fraction 0: the value is sine[512].
            const float above = n < 512 ? sine[n + 1] : sine[512];
            v = ((above - sine[n]) * (p - (float) n) + sine[n]) * vibratoDepth;
        }

        for (int k = 0; k < 12; ++k)
        {
            // The phase is wrapped only when it is strictly above the length. A phase equal to the
            // length stays, and readTones handles it.
            phase[k] = (v + phaseIncrement[k]) + phase[k];

            if (phase[k] > (float) tableLength[k])
                phase[k] = phase[k] - (float) tableLength[k];

            readTones (k, k, 7);
        }

        readTones (0, 84, 1);

        const float n = noiseFilter.step (noise ()) + clickOffset;
        float click = 0.0f;

        // Release and contact clicks share clickPosition and clickLength, so one that starts
        // restarts the other's count. Each ends once the position passes the length.
        if (releaseClick)
        {
            clickPosition = clickPosition + 1;
            click = n * releaseClickGain;

            if (clickPosition > clickLength)
            {
                clickPosition = 0;
                releaseClick = false;
            }
        }

        if (contactClick)
        {
            clickPosition = clickPosition + 1;
            click = click + n * clickGain;

            if (clickPosition > clickLength)
            {
                clickPosition = 0;
                contactClick = false;
            }
        }

        float bus[4] = {0.0f, 0.0f, 0.0f, 0.0f}, bass = 0.0f;

        // Keys 0 to 11 are bass. They sound tone[i] while held, with no key travel or contacts.
        // Upper keys take three footages one octave apart and the mixture.
        for (int i = 0; i <= 60; ++i)
        {
            if (i <= 11)
            {
                if (keyDown[i])
                    bass = bass + tone[i];

                continue;
            }

            const float footage[3] = {tone[i - 12], tone[i], tone[i + 12]};

            // Going down, the travel grows by attackRate each sample. Contact c closes once the
            // travel passes its random threshold, and then its level ramps up. Only contacts that
            // have closed add to the buses.
            if (keyDown[i] && travel[i] < 1.0f)
            {
                travel[i] = travel[i] + attackRate[i];

                for (int c = 0; c < 4; ++c)
                {
                    if (! (travel[i] > threshold[i][c]))
                        continue;

                    if (level[i][c] < 1.0f)
                    {
                        level[i][c] = level[i][c] + contactRamp;

                        // The first ramp step leaves the level exactly equal to contactRamp. That
                        // is the sample a contact closes, and it starts a click only if its
                        // drawbar is up.
                        if (level[i][c] == contactRamp && drawbar[c] > 0.0f)
                        {
                            contactClick = true;
                            clickPosition = 0;
                        }
                    }

                    if (c < 3)
                        bus[c] = bus[c] + level[i][c] * footage[c];
                    else
                        bus[3] = bus[3] + mixtureSum (i) * level[i][c];
                }
            }
            else if (keyDown[i])
            {
                for (int c = 0; c < 3; ++c)
                    bus[c] = bus[c] + footage[c];

                bus[3] = bus[3] + mixtureSum (i);
            }
            else if (travel[i] > 0.0f)
            {
                // A released key keeps sounding as its travel falls. The travel scales all four
                // buses alike, and a negative travel is cleared to 0 on the next sample by the
                // final branch.
                travel[i] = travel[i] - releaseRate[i];

                for (int c = 0; c < 3; ++c)
                    bus[c] = bus[c] + travel[i] * footage[c];

                bus[3] = bus[3] + mixtureSum (i) * travel[i];
            }
            else
            {
                travel[i] = 0.0f;
            }
        }

        // The click is added right after the lowest bus, inside the sum, and again after the sine
        // filter. The order of float additions must match the engine's exactly.
        const float a =
            (((bus[0] * drawbar[0] + click) + bus[1] * drawbar[1]) + bus[2] * drawbar[2]) + bus[3] * drawbar[3];
        const float s = sineFilter.step (a + a) + click;
        const float withSine = a + s * 0.6f;
        float leak = 0.0f;

        // Hum and tone leakage run only while leakage is above zero. The hum position advances
        // before it is read, so the first read is index 1. The leaking tones are tables 50 to 79.
        if (humLevel > 0.0f)
        {
            humPosition = humPosition + 1;

            if (humPosition == humLength)
                humPosition = humPosition - humLength;

            float tones = tone[50];

            for (int t = 51; t <= 79; ++t)
                tones = tones + tone[t];

            leak = tones * toneLeakLevel + humLevel * hum[(size_t) humPosition];
        }

        const float m = s * drawbar[4] + withSine * drawbar[5];
        const float p = pedalSmoother.step (pedal);
        const float g = sagSmoother.step (sagTarget);
        const float lowCut = lowCutFilter.step (m);
        const float bassOut = bassFilter.step (bass + bass);
        // Subtracting the low-passed signal from m high-passes it. Sag and pedal scale the upper
        // and bass parts together, and the leak is added unscaled.
        return leak - ((m - lowCut) + bassOut) * (g * p);
    }

    void set (const std::string& id, float x)
    {
        static const char* const tunings[12] = {"sld_TuneC",  "sld_TuneCs", "sld_TuneD",  "sld_TuneDs",
                                                "sld_TuneE",  "sld_TuneF",  "sld_TuneFs", "sld_TuneG",
                                                "sld_TuneGs", "sld_TuneA",  "sld_TuneAs", "sld_TuneB"};
        static const char* const drawbars[6] = {"sld_DB_16", "sld_DB_8", "sld_DB_4",
                                                "sld_DB_IV", "sld_DB_s", "sld_DB_m"};

        // A tuning value in (0.48, 0.52) gives exactly 1. Otherwise 0 gives 0.95, 1 gives 1.05,
        // and 0.49 gives 1.
        for (int k = 0; k < 12; ++k)
            if (id == tunings[k])
                phaseIncrement[k] = (x > 0.48f && x < 0.52f) ? 1.0f : x * 0.1f + 0.95f;

        for (int d = 0; d < 6; ++d)
        {
            if (id == drawbars[d])
            {
                drawbar[d] = x;
                updateClickGain ();
            }
        }

        if (id == "sld_Pedal")
            pedal = x;
        else if (id == "btn_VIB")
            vibratoOn = x > 0.0f;
        else if (id == "sld_VibRate")
            lfoIncrement = ((x * 2.8f + 5.0f) * 6.2831855f) * lfoInverseRate;
        else if (id == "sld_VibDepth")
            vibratoDepth = x * 0.02f + 0.005f;
        else if (id == "sld_Leakage")
        {
            humLevel = x * 0.015f;
            toneLeakLevel = (x * 0.015f) * 0.25f;
        }
        else if (id == "sld_KeyClick")
        {
            clickAmount = x * 0.9f + 0.1f;
            updateClickGain ();
        }
    }
};

// Ping-pong delay. The left line takes the input plus the right output times feedback, and the
// right line takes the left output. The time glides toward its target, reaching 1% of the gap
// after 250 ms.
struct ModelDelay
{
    ModelLine left, right;
    float level = 0.0f, time = 0.0f, feedback = 0.0f, spread = 0.0f, leftOut = 0.0f, rightOut = 0.0f;
    float smoothedTime = 0.0f, timeSmoothing;
    ModelSmoother levelSmoother;

    explicit ModelDelay (float rate)
    {
        const float sampleRate = usableRate (rate);
        left.create (std::max (1, (int) (sampleRate * 0.5f)));
        right.create (left.length);
        timeSmoothing = expf (logf (0.01f) / (sampleRate * 250.0f * 0.001f));
    }

    /** The interpolated read at offset o after the oldest sample; the delay is
        limited to the line's length (o not below 0). */
    static float read (const ModelLine& line, float o)
    {
        // Offset o counts forward from the oldest sample. At 44100, with a line of 22050 and time
        // 0.01, o is 21828.5, so this mixes the samples 21828 and 21829 ahead of writeIndex half
        // and half.
        if (o < 0.0f)
            o = 0.0f;

        const int n = (int) o;
        const float f = o - (float) n;
        int a = line.writeIndex + n;

        if (a >= line.length)
            a -= line.length;

        int b = a + 1;

        if (b >= line.length)
            b -= line.length;

        return (line.samples[(size_t) b] - line.samples[(size_t) a]) * f + line.samples[(size_t) a];
    }

    // Each side reads before it writes, so time 0 gives o = length - 1, the previous sample. Time
    // 1 gives o = -1, which is clamped to a full line of delay.
    void process (float s, float& outLeft, float& outRight)
    {
        smoothedTime = (smoothedTime - time) * timeSmoothing + time;
        const float lengthF = (float) left.length;
        leftOut = read (left, (lengthF - lengthF * smoothedTime) - 1.0f);
        left.write (rightOut * feedback + s);
        // The right line's time is the left line's times spread: with spread 0 it reads the sample
        // written last, and with spread 1 it matches the left.
        rightOut = read (right, (lengthF - (smoothedTime * spread) * lengthF) - 1.0f);
        right.write (leftOut);
        const float g = levelSmoother.step (level);
        outLeft = g * leftOut + s;
        outRight = s + g * rightOut;
    }

    // The time jumps to its target with no glide, and both lines are zeroed at their length.
    void clear ()
    {
        smoothedTime = time;
        left.create (left.length);
        right.create (right.length);
    }

    void set (const std::string& id, float x)
    {
        if (id == "sld_DelayLevel")
            level = x * x;
        else if (id == "sld_DelayTime")
            time = x;
        else if (id == "sld_DelayFeedback")
            feedback = x * 0.95f;
        else if (id == "sld_DelaySpread")
            spread = x;
    }
};

struct ModelReverb
{
    float rateScale, level = 0.25f, decay = 0.425f;
    ModelLine lines[10];
    float stateA = 0.0f, weightA = 0.5f, restA = 0.5f, stateB = 0.0f, weightB = 0.5f, restB = 0.5f;

    explicit ModelReverb (float rate)
        : rateScale (usableRate (rate) / 32768.0f)
    {
        resize (1.0f);
    }

    void resize (float scale)
    {
        const int base[10] = {123, 245, 725, 1156, 1975, 2274, 2156, 1856, 3123, 2945};

        for (int l : {0, 1, 2, 3, 4, 5, 8, 6, 7, 9})
            lines[l].create (std::max (1, (int) ((rateScale * (float) base[l]) * scale)));
    }

    // Allpass on a whole line: the output is the oldest sample minus half the input, and what gets
    // written is half the output plus the input.
    float allpass (int l, float x)
    {
        const float y = lines[l].oldest () - x * 0.5f;
        lines[l].write (y * 0.5f + x);
        return y;
    }

    void process (float& left, float& right)
    {
        const float x = (left + right) * 0.5f;
        const float d = allpass (3, allpass (2, allpass (1, allpass (0, x))));
        const float a = lines[9].oldest () * decay + d;
        stateA = weightA * stateA + restA * allpass (5, allpass (4, a));
        lines[8].write (stateA);
        const float b = lines[8].oldest () * decay + d;
        stateB = restB * allpass (7, allpass (6, b)) + weightB * stateB;
        lines[9].write (stateB);
        left = left + stateA * level;
        right = right + stateB * level;
    }

    void set (const std::string& id, float x)
    {
        if (id == "sld_ReverbLevel")
            level = x * x;
        else if (id == "sld_ReverbDecay")
            decay = x * 0.85f;
        else if (id == "sld_ReverbDamp")
        {
            // At the maximum the state's weight stays below 1 so that the tail decays.
            weightA = weightB = x >= 1.0f ? 0.999f : x;
            // The rest uses x, not the clamped weight, so at 1 the damper takes no new input and
            // only its state decays.
            restA = restB = 1.0f - x;
        }
        else if (id == "sld_ReverbSize")
            resize (x + 0.5f);
    }
};

// Smoothed output gain and meter. The meter jumps up to any louder sample and otherwise falls
// toward the current one, reaching 1% of the gap after 5 s.
struct ModelOutput
{
    float target = 1.0f, meter = 0.0f, release;
    ModelSmoother gain;

    explicit ModelOutput (float rate)
        : release (expf (logf (0.01f) / (usableRate (rate) * 5000.0f * 0.001f)))
    {
    }

    void process (float& left, float& right)
    {
        const float g = gain.step (target);
        left = left * g;
        right = right * g;
        const float m = std::fabs ((left + right) * 0.5f);
        meter = m > meter ? m : (meter - m) * release + m;
    }
};

// One timed change to the performance. Its fields are filled in order by brace initialisation, so
// note and velocity come before id and value.
struct Event
{
    enum Kind
    {
        on,
        off,
        control,
        resetKeys,
        clearEffects
    };

    int sample;
    Kind kind;
    int note = 0, velocity = 0;
    std::string id = {};
    float value = 0.0f;
};

// Events must be sorted by sample, because firstMismatch applies them in list order and stops at
// the first later one. Every event at a given sample is applied before that sample is rendered.
std::vector<Event> performance ()
{
    std::vector<Event> e;
    auto press = [&] (int at, int n) { e.push_back ({at, Event::on, n}); };
    auto lift = [&] (int at, int n, int v) { e.push_back ({at, Event::off, n, v}); };
    auto set = [&] (int at, const char* id, float x) { e.push_back ({at, Event::control, 0, 0, id, x}); };

    const std::pair<const char*, float> effects[] = {
        {"sld_DelayLevel", 0.7f},  {"sld_DelayTime", 0.01f},  {"sld_DelayFeedback", 0.6f}, {"sld_DelaySpread", 0.5f},
        {"sld_ReverbLevel", 0.8f}, {"sld_ReverbDecay", 0.9f}, {"sld_ReverbDamp", 0.3f}};

    for (const auto& [id, x] : effects)
        set (0, id, x);

    press (0, 60);
    press (0, 64);
    press (0, 67);
    press (0, 40);
    lift (300, 64, 100); // released while still travelling down
    set (500, "btn_VIB", 1.0f);
    set (500, "sld_VibDepth", 0.8f);
    set (501, "sld_VibRate", 0.3f);
    set (900, "sld_Leakage", 0.5f);
    press (950, 64); // pressed again while travelling up

    // Presses notes 30 to 100 over five samples. Notes outside 36 to 96 are ignored, and the
    // held-key count reaches the cap of 61.
    for (int n = 30; n <= 100; ++n) // the whole manual, beyond 61 held keys, and notes outside it
        press (1200 + n % 5, n);

    set (1999, "sld_DB_16", 0.0f);
    set (2000, "sld_ReverbSize", 0.2f);

    // Lifts every third key with velocities of 127 and 0 in turn, so some release clicks are
    // silent.
    for (int n = 36; n <= 96; n += 3)
        lift (2100, n, n % 2 != 0 ? 127 : 0);

    set (2300, "sld_DB_s", 0.2f);
    set (2301, "sld_DB_m", 0.9f);
    set (2400, "sld_DelayTime", 1.0f);
    e.push_back ({2500, Event::clearEffects}); // the delay reads at the full line length at once

    for (int n = 36; n <= 96; n += 6)
        press (2600, n);

    set (3000, "sld_TuneE", 0.0f);
    set (3000, "sld_TuneA", 1.0f);
    set (3001, "sld_TuneC", 0.49f);
    set (3100, "sld_DB_16", 1.0f);
    set (3200, "sld_DelayTime", 0.3f); // glides back through the end of the line
    set (3300, "sld_Volume", 0.4f);
    e.push_back ({3500, Event::resetKeys});
    press (3600, 72);
    press (3600, 96);
    press (3600, 36);
    set (3600, "sld_KeyClick", 0.0f);
    set (3700, "sld_Pedal", 0.3f);
    lift (4000, 72, 64);
    lift (4000, 36, 64);
    set (4100, "sld_ReverbDamp", 1.0f);
    set (4500, "sld_ReverbDamp", 0.0f);
    set (5000, "sld_Leakage", 0.7f);
    set (5200, "btn_VIB", 0.0f);
    press (5300, 50);
    set (5400, "sld_DelaySpread", 1.0f);
    set (5400, "sld_DelayTime", 0.999f);
    lift (6000, 96, 90); // a release click and contact clicks at once
    press (6000, 70);
    press (6001, 75);
    set (40000, "sld_Leakage", 0.0f); // after the hum table has wrapped
    return e;
}

// One run's settings: the rate, the tuning of A, and the largest block the chain is given at once.
struct Case
{
    float sampleRate;
    float tuningHz;
    int blockSize;
};

// googletest uses this to name a parameter in failure messages.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, A4 = " << c.tuningHz << " Hz, blocks of " << c.blockSize;
}

constexpr int kTotalSamples = 42000;

/** Plays the performance through the chain and the model; returns the index of
    the first differing output pair, or -1. Runs on a fresh thread, whose random
    generator starts at 1 like the model's. */
int firstMismatch (const Case& c)
{
    // Neither -1 nor any index, so a run that did not reach the comparison also fails the test.
    int result = -2;

    std::thread (
        [&]
        {
            OrganSynth synth (c.sampleRate, c.tuningHz);
            StereoDelay delay (c.sampleRate);
            TankReverb reverb (c.sampleRate);
            OutputStage output (c.sampleRate);
            ModelOrgan organ (c.sampleRate, c.tuningHz);
            ModelDelay modelDelay (c.sampleRate);
            ModelReverb modelReverb (c.sampleRate);
            ModelOutput modelOutput (c.sampleRate);

            const auto events = performance ();
            std::vector<float> left ((size_t) kTotalSamples), right ((size_t) kTotalSamples);
            std::vector<float> modelLeft ((size_t) kTotalSamples), modelRight ((size_t) kTotalSamples);
            size_t next = 0;
            int position = 0;

            while (position < kTotalSamples)
            {
                for (; next < events.size () && events[next].sample <= position; ++next)
                {
                    const auto& e = events[next];

                    switch (e.kind)
                    {
                        case Event::on:
                            synth.getEngine ().noteOn (e.note);
                            organ.noteOn (e.note);
                            break;
                        case Event::off:
                            synth.getEngine ().noteOff (e.note, e.velocity);
                            organ.noteOff (e.note, e.velocity);
                            break;
                        case Event::resetKeys:
                            synth.getEngine ().reset ();
                            organ.reset ();
                            break;
                        case Event::clearEffects:
                            delay.clear ();
                            reverb.clear ();
                            modelDelay.clear ();
                            for (auto& line : modelReverb.lines)
                                line.create (line.length);
                            break;
                        case Event::control:
                        {
                            const juce::String id (e.id);

                            // Each control goes to the first chain part that accepts it, and only
                            // then to the output stage. Every model part sees every id and ignores
                            // those it does not know.
                            if (! synth.setParameter (id, e.value) && ! delay.setParameter (id, e.value) &&
                                ! reverb.setParameter (id, e.value))
                                output.setParameter (id, e.value);

                            organ.set (e.id, e.value);
                            modelDelay.set (e.id, e.value);
                            modelReverb.set (e.id, e.value);

                            if (e.id == "sld_Volume")
                                modelOutput.target = e.value;

                            break;
                        }
                    }
                }

                const int nextEvent = next < events.size () ? events[next].sample : kTotalSamples;
                // Blocks end at the next event, so events apply at their exact sample. With a
                // block size of 256 and an event at 300, the run renders 256 samples and then 44.
                const int n = std::max (1, std::min (c.blockSize, std::min (nextEvent, kTotalSamples) - position));
                float* const l = left.data () + position;
                float* const r = right.data () + position;

                // One-sample blocks use the chain's per-sample calls, so a block size of 1, and
                // any block cut to one sample, also checks that path against the model.
                if (n == 1)
                {
                    l[0] = synth.getEngine ().renderSample ();
                    delay.processSample (l[0], l[0], r[0]);
                    reverb.processSample (l[0], r[0]);
                    output.processSample (l[0], r[0]);
                }
                else
                {
                    synth.getEngine ().renderBlock (l, n);
                    delay.processBlock (l, l, r, n);
                    reverb.processBlock (l, r, n);
                    output.processBlock (l, r, n);
                }

                // The model renders and processes one sample at a time, in the same order as the
                // chain.
                for (int i = 0; i < n; ++i)
                {
                    float ml, mr;
                    modelDelay.process (organ.render (), ml, mr);
                    modelReverb.process (ml, mr);
                    modelOutput.process (ml, mr);
                    modelLeft[(size_t) (position + i)] = ml;
                    modelRight[(size_t) (position + i)] = mr;
                }

                position += n;
            }

            result = -1;

            // memcmp compares the bits, so 0.0 against -0.0 also counts as a difference.
            for (int i = 0; i < kTotalSamples && result < 0; ++i)
                if (std::memcmp (&left[(size_t) i], &modelLeft[(size_t) i], sizeof (float)) != 0 ||
                    std::memcmp (&right[(size_t) i], &modelRight[(size_t) i], sizeof (float)) != 0)
                    result = i;

            // When all samples match but the final meter levels differ, the result is
            // kTotalSamples.
            if (result < 0 && output.meterLevel != modelOutput.meter)
                result = kTotalSamples;
        })
        .join ();

    return result;
}

class SoundChainMatchesModel : public ::testing::TestWithParam<Case>
{
};

TEST_P (SoundChainMatchesModel, EveryOutputPairIsIdentical)
{
    EXPECT_EQ (firstMismatch (GetParam ()), -1);
}

// The cases cover the rates 32000 to 96000, three tunings, and blocks of 1 to 256 samples. The 0
// Hz case tests the rate fallback, and block sizes 7 and 13 split blocks at odd places.
INSTANTIATE_TEST_SUITE_P (RatesTuningsAndBlockSizes, SoundChainMatchesModel,
                          ::testing::Values (Case{44100.0f, 440.0f, 1}, Case{44100.0f, 440.0f, 256},
                                             Case{48000.0f, 450.0f, 7}, Case{96000.0f, 430.0f, 64},
                                             Case{32000.0f, 440.0f, 256}, Case{0.0f, 440.0f, 13}));
} // namespace
