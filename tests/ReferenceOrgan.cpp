/*
 * Renders an organ sample by sample from precomputed data: the constructor builds note
 * frequencies, the mixture table, a vibrato sine, 85 band-limited tone tables and a looping hum
 * buffer, and the setters turn controls into gains and rates. noteOn and noteOff mark keys and
 * draw random thresholds, rates and click lengths. renderSample advances the tone phases, moves
 * every key's travel, sums contacts into four buses and a bass sum, then filters and mixes them.
 * randomState and noiseState are drawn both while building and while rendering, so each sample
 * depends on the exact order of all calls since construction.
 */
#include "ReferenceOrgan.h"

#include <algorithm>
#include <cmath>

namespace kestrum::test
{
void ReferenceOrgan::Filter::configure (float k, float q, float rf)
{
    // g is scaled by rateFactor, so at 88200 Hz it is half its 44100 Hz value, and the clamp keeps
    // 1 - g away from zero in the division. Example: bassFilter at 44100 Hz gets g = 0.023 and
    // feedback = 0.9 / 0.977 + 0.9 ≈ 1.821.
    g = k * rf;
    g = std::max (g, 0.0001f);
    g = std::min (g, 0.9999f);
    feedback = q / (1.0f - g) + q;
}

float ReferenceOrgan::Filter::step (float x)
{
    // Two one-pole stages, the first fed back by the difference between them. y2 uses the y1 just
    // computed, so the order of these two lines is part of the output.
    y1 = ((y1 - y2) * feedback + ((x + 0.00000001f) - y1)) * g + y1;
    y2 = (y1 - y2) * g + y2;
    return y2;
}

float ReferenceOrgan::Smoother::step (float x)
{
    // The 0.000001 added each step makes a constant input x settle at x + 0.000099, not at x.
    value = x * inputWeight + (value + 0.000001f) * coefficient;
    return value;
}

float ReferenceOrgan::random ()
{
    randomState = randomState * 214013u + 2531011u;
    // Bits 16 to 30 give 0..32767, scaled to 0..0.99997, so the result never reaches 1.
    return (float) ((randomState >> 16) & 0x7FFF) * 3.051757e-5f;
}

float ReferenceOrgan::noise ()
{
    // The fraction of the squared state is mapped to [-1, 1), and the next state is that fraction
    // plus 19. From the initial state the first square is about 368.33, giving an output of about
    // -0.34.
    double y = noiseState * noiseState;
    y = y - (double) (int) y;
    const float out = (float) ((y - 0.5) * 2.0);
    noiseState = y + 19.0;
    return out;
}

ReferenceOrgan::ReferenceOrgan (float rate, float tuningHz)
{
    sampleRate = rate;
    rateFactor = 44100.0f / sampleRate;

    const double r = 1.059463094359;
    double a = (double) tuningHz * 0.015625 * r * r * r;

    for (int n = 0; n < 128; ++n)
    {
        noteFrequency[n] = (float) a;
        a = a * r;
    }

    for (int m = 0; m < 49; ++m)
    {
        // Any note above 84 drops 12, so every mixture entry indexes one of the 85 tones. Example:
        // m = 48 gives 79, 84, 76, 84.
        int e[4] = {m + 31, m + 36, m + 40, m + 48};

        for (int c = 0; c < 4; ++c)
            if (e[c] > 84)
                e[c] -= 12;

        if (e[3] > 84)
            e[3] -= 12;

        for (int c = 0; c < 4; ++c)
            mixture[m][c] = e[c];
    }

    for (int k = 0; k < 12; ++k)
        phaseIncrement[k] = 1.0f;

    lfoInverseRate = 1.0f / sampleRate;

    for (int i = 0; i < 512; ++i)
        sine[i] = (float) (std::sin ((double) ((float) i * 0.012271847f)) * 0.5);

    sine[512] = sine[0];

    bassFilter.configure (0.023f, 0.9f, rateFactor);
    lowCutFilter.configure (0.012f, 0.01f, rateFactor);
    sineFilter.configure (0.06f, 0.0f, rateFactor);
    noiseFilter.configure (0.75f, 0.1f, rateFactor);
    contactRamp = 1.0f / (sampleRate * 0.002f);

    // Tone tables: 2 L samples each, the middle L kept.
    int lengths[12];
    float frequencies[85];

    // Each table holds one period of its base note in whole samples. frequencies[t] for t < 12 is
    // recomputed from that length, so the rounded pitch loops without a seam. Example: 65.4 Hz at
    // 44100 Hz gives length 674 and a frequency of 65.43 Hz.
    for (int k = 0; k < 12; ++k)
        lengths[k] = (int) (sampleRate / noteFrequency[36 + k]);

    for (int t = 0; t < 85; ++t)
    {
        const int k = t % 12;
        // All octaves of a note share one length and each octave doubles the frequency, so table
        // 12j + k holds 2^j periods and one phase per note can read them all.
        tableLength[t] = lengths[t == 84 ? 0 : k];

        if (t < 12)
            frequencies[t] = sampleRate / (float) lengths[t];
        else
            frequencies[t] = frequencies[t - 12] * 2.0f;
    }

    const float twoPiOverRate = 6.2831855f / sampleRate;

    for (int t = 0; t < 85; ++t)
    {
        const int length = tableLength[t];
        Filter filter;
        filter.configure ((float) t * 0.0047058826f + 0.295f, 0.01f, rateFactor);
        const int bound = (int) (sampleRate * 0.5f / frequencies[t]);
        std::vector<float> all ((size_t) (2 * length));

        // 2 L samples go through the fresh filter and the middle L, starting at L / 2, are kept,
        // which leaves the filter's start from zero out of the table.
        for (int i = 0; i < 2 * length; ++i)
        {
            const float w = (float) i * twoPiOverRate * frequencies[t];
            float s = 0.0f;

            for (int h = 1; h < bound; h += 2)
            {
                float x = (float) h * w;
                // Removes whole turns from the argument, so the value passed to sin lies in [-2π,
                // π).
                x = x - 6.2831855f * (float) ((int) ((x - 3.1415927f) * 0.15915494f) + 1);
                s = s + std::sin (x) / (float) h;
            }

            const float y = filter.step (s);
            all[(size_t) i] = (((float) t * 0.012941177f + 0.3f) * y) * 0.05f;
        }

        tables[t].assign (all.begin () + length / 2, all.begin () + length / 2 + length);
        // renderSample wraps a phase only when it exceeds length, so a phase exactly at length
        // reads this copy of the first sample.
        tables[t].push_back (tables[t][0]);
    }

    // A whole number of samples per cycle lets 32 cycles fill humLength exactly, so the buffer
    // loops without a seam. At 44100 Hz the period is 882 and humLength is 28224.
    const int period = (int) (sampleRate / 50.0f);
    const float humFrequency = sampleRate / (float) period;
    humLength = 32 * period;

    for (int i = 0; i < humLength; ++i)
    {
        const float n = noise ();
        const float y = noiseFilter.step (n * 0.2f);
        const float angle = (float) i * twoPiOverRate * humFrequency;
        hum.push_back ((float) (std::tanh (5.0 * std::sin ((double) angle)) * (double) 0.3f + (double) y));
    }

    // Equals setVibratoRate (0.5): (0.5 × 2.8 + 5) × 6.2831855 = 40.212387.
    lfoIncrement = lfoInverseRate * 40.212387f;
}

void ReferenceOrgan::updateClickGain ()
{
    // With the default drawbars and clickAmount this gives 2.0 × 0.55 × 0.005 = 0.0055, the
    // initial clickGain.
    clickGain = ((((0.0f + drawbar[0]) + drawbar[1]) + drawbar[2]) + drawbar[3]) * clickAmount * 0.005f;
}

void ReferenceOrgan::setDrawbar (int index, float x)
{
    drawbar[index] = x;
    updateClickGain ();
}

void ReferenceOrgan::setNoteTune (int k, float x)
{
    phaseIncrement[k] = (x > 0.48f && x < 0.52f) ? 1.0f : x * 0.1f + 0.95f;
}

void ReferenceOrgan::setVibratoRate (float x)
{
    lfoIncrement = ((x * 2.8f + 5.0f) * 6.2831855f) * lfoInverseRate;
}

void ReferenceOrgan::setVibratoDepth (float x)
{
    vibratoDepth = x * 0.02f + 0.005f;
}

void ReferenceOrgan::setLeakage (float x)
{
    humLevel = x * 0.015f;
    toneLeakLevel = (x * 0.015f) * 0.25f;
}

void ReferenceOrgan::setKeyClick (float x)
{
    clickAmount = x * 0.9f + 0.1f;
    updateClickGain ();
}

void ReferenceOrgan::noteOn (int midiNote)
{
    const int i = midiNote - 36;

    if (i < 0 || i > 60)
        return;

    // Each contact closes at its own random point of travel. keyTravel is not reset, so a key
    // struck while still releasing continues from where it is.
    for (int c = 0; c < 4; ++c)
    {
        contactLevel[i][c] = 0;
        contactThreshold[i][c] = random ();
    }

    clickOffset = (random () - 0.5f) * 0.1f;
    heldKeys = std::min (heldKeys + 1.0f, 61.0f);
    sagTarget = 1.0f - std::min (0.4f, heldKeys * 0.02f);
    // noteOn draws random() seven times in this order, and any change of order changes every later
    // value.
    clickLength = (int) (random () * 60.0f + 20.0f);
    keyAttackRate[i] = (1.0f / sampleRate) * (random () * 120.0f + 100.0f);
    keyDown[i] = true;
}

void ReferenceOrgan::noteOff (int midiNote, int velocity)
{
    const int i = midiNote - 36;

    // Repeated or unmatched noteOffs return here, so heldKeys only drops for keys that were down.
    if (i < 0 || i > 60 || ! keyDown[i])
        return;

    heldKeys = std::max (heldKeys - 1.0f, 0.0f);
    releaseClickGain = ((float) velocity * 0.007874016f) * clickGain;
    sagTarget = 1.0f - std::min (0.4f, heldKeys * 0.02f);
    clickPosition = 0;
    clickLength = (int) (random () * 60.0f + 20.0f);

    // The lowest 12 keys feed only the bass sum and never make a release click.
    if (i > 11)
        releaseClick = true;

    keyReleaseRate[i] = (1.0f / sampleRate) * (random () * 60.0f + 120.0f);
    keyDown[i] = false;
}

void ReferenceOrgan::reset ()
{
    // Tone phases, the LFO, the smoothers, the click state, the hum position, sineFilter,
    // noiseFilter and both generators keep their state.
    for (int i = 0; i < 61; ++i)
    {
        keyTravel[i] = 0;
        keyDown[i] = false;

        for (int c = 0; c < 4; ++c)
            contactThreshold[i][c] = contactLevel[i][c] = 0;
    }

    bassFilter.y1 = bassFilter.y2 = 0;
    lowCutFilter.y1 = lowCutFilter.y2 = 0;
    heldKeys = 0;
    sagTarget = 1;
}

float ReferenceOrgan::renderSample ()
{
    float v = 0;

    if (vibratoOn)
    {
        lfoPhase += lfoIncrement;

        if (lfoPhase > 6.2831855f)
            lfoPhase -= 6.2831855f;

        // lfoPhase is at most 2π here, so p is at most about 512. n = 512 has no sine[513] to
        // interpolate toward and takes sine[512] directly.
        const float p = lfoPhase * 81.48733f;
        const int n = (int) p;
        v = n >= 512 ? sine[512] * vibratoDepth : ((sine[n + 1] - sine[n]) * (p - (float) n) + sine[n]) * vibratoDepth;
    }

    for (int k = 0; k < 12; ++k)
    {
        const int length = tableLength[k];
        phase[k] = (v + phaseIncrement[k]) + phase[k];

        if (phase[k] > (float) length)
            phase[k] -= (float) length;

        const int n = (int) phase[k];
        const int nx = n + 1 < length ? n + 1 : 0;
        const float f = phase[k] - (float) n;

        for (int j = 0; j < 7; ++j)
        {
            // Tables 12j + k share the phase of note k, and tone[84] shares the phase of note 0.
            const auto& table = tables[12 * j + k];
            tone[12 * j + k] = (table[(size_t) nx] - table[(size_t) n]) * f + table[(size_t) n];
        }

        if (k == 0)
            tone[84] = (tables[84][(size_t) nx] - tables[84][(size_t) n]) * f + tables[84][(size_t) n];
    }

    const float z = noise ();
    const float n = noiseFilter.step (z) + clickOffset;
    float click = 0;

    // Both clicks advance the same clickPosition, twice per sample while both run, and whichever
    // passes clickLength first resets it.
    if (releaseClick)
    {
        clickPosition++;
        click = n * releaseClickGain;

        if (clickPosition > clickLength)
        {
            clickPosition = 0;
            releaseClick = false;
        }
    }

    if (contactClick)
    {
        clickPosition++;
        click = click + n * clickGain;

        if (clickPosition > clickLength)
        {
            clickPosition = 0;
            contactClick = false;
        }
    }

    float b[4] = {0, 0, 0, 0}, sb = 0;

    for (int i = 0; i <= 60; ++i)
    {
        if (i <= 11)
        {
            if (keyDown[i])
                sb = sb + tone[i];

            continue;
        }

        // footage holds the tones an octave below, at and an octave above the key's pitch. Bus 3
        // takes the sum of the four mixture tones instead.
        const int* m = mixture[i - 12];
        const float footage[4] = {tone[i - 12], tone[i], tone[i + 12], 0.0f};
        const float mix = ((tone[m[0]] + tone[m[1]]) + tone[m[2]]) + tone[m[3]];

        if (keyDown[i])
        {
            if (keyTravel[i] < 1.0f)
            {
                keyTravel[i] = keyTravel[i] + keyAttackRate[i];

                for (int c = 0; c < 4; ++c)
                {
                    if (keyTravel[i] > contactThreshold[i][c])
                    {
                        if (contactLevel[i][c] < 1.0f)
                        {
                            contactLevel[i][c] = contactLevel[i][c] + contactRamp;

                            // A level equals contactRamp only on its first step up from 0. That
                            // gives one click per contact closing, and only if that contact's
                            // drawbar is up.
                            if (contactLevel[i][c] == contactRamp && drawbar[c] > 0.0f)
                            {
                                contactClick = true;
                                clickPosition = 0;
                            }
                        }

                        if (c < 3)
                            b[c] = b[c] + contactLevel[i][c] * footage[c];
                        else
                            b[3] = b[3] + mix * contactLevel[i][c];
                    }
                }
            }
            else
            {
                for (int c = 0; c < 3; ++c)
                    b[c] = b[c] + footage[c];

                b[3] = b[3] + mix;
            }
        }
        else if (keyTravel[i] > 0.0f)
        {
            // Travel scales all four buses as it falls. Once it is at or below 0, the else branch
            // sets it to 0 on the next sample.
            keyTravel[i] = keyTravel[i] - keyReleaseRate[i];
            const float t = keyTravel[i];

            for (int c = 0; c < 3; ++c)
                b[c] = b[c] + t * footage[c];

            b[3] = b[3] + mix * t;
        }
        else
        {
            keyTravel[i] = 0;
        }
    }

    const float a = (((b[0] * drawbar[0] + click) + b[1] * drawbar[1]) + b[2] * drawbar[2]) + b[3] * drawbar[3];
    // sineFilter has q = 0, so it is a plain low-pass of twice the mix. With the click added, its
    // output feeds drawbar 4, and 0.6 of it joins drawbar 5's mix.
    const float s = sineFilter.step (a + a) + click;
    const float a2 = a + s * 0.6f;
    float leak = 0;

    if (humLevel > 0.0f)
    {
        // The position advances before the read, so the first hum sample used is hum[1].
        humPosition++;

        if (humPosition == humLength)
            humPosition -= humLength;

        const float h = hum[(size_t) humPosition];
        float tl = tone[50];

        for (int t = 51; t <= 79; ++t)
            tl = tl + tone[t];

        leak = tl * toneLeakLevel + humLevel * h;
    }

    const float m = s * drawbar[4] + a2 * drawbar[5];
    const float p = pedalSmoother.step (pedal);
    const float g = sagSmoother.step (sagTarget);
    // m - lc is m high-passed. Sag and pedal, both glided by Smoother, scale everything but the
    // leak.
    const float lc = lowCutFilter.step (m);
    const float bf = bassFilter.step (sb + sb);
    return leak - ((m - lc) + bf) * (g * p);
}
} // namespace kestrum::test
