/*
 * Synthesises an organ voice from precomputed one-period tables. The constructor builds the note
 * frequencies, one table per pitch class (each row holds every octave's sample plus its difference
 * to the next row), the key-to-tone map and a looping hum table. noteOn and noteOff only set
 * per-key travel, contact thresholds, click state and bits of activeKeys. renderBlock splits the
 * output into chunks of maxLanes samples and single samples, each rendered by renderChunk: it
 * advances the twelve phases, interpolates tones for the pitch classes in use into toneBlock, sums
 * the keys into the 16', 8', 4', IV and bass buses, then runs click, drawbars, filters, pedal and
 * sag per sample. Setters write plain fields that renderChunk reads once per chunk; tuning trims
 * also raise an atomic flag.
 */
#include "core/OrganEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
/** Eight floats processed lane by lane: every operation is the same single-
    precision operation on each lane, so a lane computes exactly what scalar code
    would. Used to work on the eight samples of a chunk at once. */
#if defined(__SSE2__)
struct Vec8
{
    // Lanes 0 .. 3 live in lo and 4 .. 7 in hi; loads and stores are unaligned, so any float
    // pointer works.
    __m128 lo, hi;

    static Vec8 load (const float* p) noexcept { return {_mm_loadu_ps (p), _mm_loadu_ps (p + 4)}; }
    static Vec8 zero () noexcept { return {_mm_setzero_ps (), _mm_setzero_ps ()}; }
    static Vec8 broadcast (float x) noexcept { return {_mm_set1_ps (x), _mm_set1_ps (x)}; }
    void store (float* p) const noexcept
    {
        _mm_storeu_ps (p, lo);
        _mm_storeu_ps (p + 4, hi);
    }
    friend Vec8 operator+ (Vec8 a, Vec8 b) noexcept { return {_mm_add_ps (a.lo, b.lo), _mm_add_ps (a.hi, b.hi)}; }
    friend Vec8 operator- (Vec8 a, Vec8 b) noexcept { return {_mm_sub_ps (a.lo, b.lo), _mm_sub_ps (a.hi, b.hi)}; }
    friend Vec8 operator* (Vec8 a, Vec8 b) noexcept { return {_mm_mul_ps (a.lo, b.lo), _mm_mul_ps (a.hi, b.hi)}; }
};

/** out[j][s] = in[s][j] for an 8 x 8 block; rows of `in` are 8 floats apart,
    rows of `out` outStride floats apart. */
inline void transpose8x8 (const float* in, float* out, int outStride) noexcept
{
    // Four 4 x 4 transposes: block (sb, jb) of in lands at block (jb, sb) of out. Example:
    // in[5][2] is in the block sb = 4, jb = 0, and ends in out[2][5].
    for (int sb = 0; sb < 8; sb += 4)
    {
        for (int jb = 0; jb < 8; jb += 4)
        {
            __m128 r0 = _mm_loadu_ps (in + (sb + 0) * 8 + jb);
            __m128 r1 = _mm_loadu_ps (in + (sb + 1) * 8 + jb);
            __m128 r2 = _mm_loadu_ps (in + (sb + 2) * 8 + jb);
            __m128 r3 = _mm_loadu_ps (in + (sb + 3) * 8 + jb);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (out + (jb + 0) * outStride + sb, r0);
            _mm_storeu_ps (out + (jb + 1) * outStride + sb, r1);
            _mm_storeu_ps (out + (jb + 2) * outStride + sb, r2);
            _mm_storeu_ps (out + (jb + 3) * outStride + sb, r3);
        }
    }
}
#else
// Scalar fallback for builds without SSE2, with the same lane-by-lane results.
struct Vec8
{
    float v[8];

    static Vec8 load (const float* p) noexcept
    {
        Vec8 r;
        for (int i = 0; i < 8; ++i)
            r.v[i] = p[i];
        return r;
    }
    static Vec8 zero () noexcept { return broadcast (0.0f); }
    static Vec8 broadcast (float x) noexcept
    {
        Vec8 r;
        for (int i = 0; i < 8; ++i)
            r.v[i] = x;
        return r;
    }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 8; ++i)
            p[i] = v[i];
    }
    friend Vec8 operator+ (Vec8 a, Vec8 b) noexcept
    {
        for (int i = 0; i < 8; ++i)
            a.v[i] = a.v[i] + b.v[i];
        return a;
    }
    friend Vec8 operator- (Vec8 a, Vec8 b) noexcept
    {
        for (int i = 0; i < 8; ++i)
            a.v[i] = a.v[i] - b.v[i];
        return a;
    }
    friend Vec8 operator* (Vec8 a, Vec8 b) noexcept
    {
        for (int i = 0; i < 8; ++i)
            a.v[i] = a.v[i] * b.v[i];
        return a;
    }
};

inline void transpose8x8 (const float* in, float* out, int outStride) noexcept
{
    for (int s = 0; s < 8; ++s)
        for (int j = 0; j < 8; ++j)
            out[j * outStride + s] = in[s * 8 + j];
}
#endif

/** Next draw of the engine's random generator, in 0 .. 0.99996: a linear
    congruential generator whose 32-bit state belongs to the calling thread,
    starts at 1 and is never reseeded. */
float drawRandom () noexcept
{
    // The state steps modulo 2^32 by multiplier 214013 and increment 2531011; bits 16 .. 30 become
    // the draw, scaled by 3.051757e-5, just under 1/32768.
    static thread_local std::uint32_t state = 1u;
    state = state * 214013u + 2531011u;
    return (float) ((state >> 16) & 0x7FFFu) * 3.051757e-5f;
}

float validSampleRate (float sampleRate) noexcept
{
    // Hosts report 0 before any rate is set; every table divides by the rate.
    return sampleRate > 0.0f ? sampleRate : 44100.0f;
}

constexpr float twoPi = 6.2831855f;
} // namespace

//==============================================================================
OrganEngine::OrganEngine (float sampleRate, float tuningHz)
    : pimpl (std::make_unique<Pimpl> (sampleRate, tuningHz))
{
}

OrganEngine::~OrganEngine () = default;

void OrganEngine::setPedal (float x)
{
    pimpl->pedal = x;
}

void OrganEngine::setDrawbar16 (float x)
{
    pimpl->drawbar[0] = x;
}

void OrganEngine::setDrawbar8 (float x)
{
    pimpl->drawbar[1] = x;
}

void OrganEngine::setDrawbar4 (float x)
{
    pimpl->drawbar[2] = x;
}

void OrganEngine::setDrawbarIV (float x)
{
    pimpl->drawbar[3] = x;
}

void OrganEngine::setDrawbarSine (float x)
{
    pimpl->drawbar[4] = x;
}

void OrganEngine::setDrawbarMaster (float x)
{
    pimpl->drawbar[5] = x;
}

void OrganEngine::setVibratoOn (bool on)
{
    pimpl->vibratoOn = on;
}

void OrganEngine::setNoteTune (int k, float x)
{
    // Indices outside the twelve pitch classes change nothing. Otherwise x = 0 gives an increment
    // of 0.95 and x = 1 gives 1.05, so that pitch class plays about 5 % flat or sharp.
    if (k < 0 || k >= Pimpl::numPitchClasses)
        return;

    // A dead band around the centre leaves the pitch class exactly in tune.
    pimpl->phaseIncrement[k] = (x > 0.48f && x < 0.52f) ? 1.0f : x * 0.1f + 0.95f;
    // The release store pairs with the acquire exchange in renderChunk, which only then copies
    // phaseIncrement into the increments it uses. Without the flag a trim would not reach the
    // sound.
    pimpl->tuningChanged.store (true, std::memory_order_release);
}

void OrganEngine::setVibratoRate (float x)
{
    // x = 0 gives 5 Hz and x = 1 gives 7.8 Hz, stored as an angle step of rate × 2π ×
    // inverseSampleRate.
    pimpl->lfo->increment = ((x * 2.8f + 5.0f) * twoPi) * pimpl->lfo->inverseSampleRate;
}

void OrganEngine::setVibratoDepth (float x)
{
    // From 0.005 at x = 0 to 0.025 at x = 1. renderChunk scales the LFO value by this and adds it
    // to every phase step.
    pimpl->vibratoDepth = x * 0.02f + 0.005f;
}

void OrganEngine::setLeakage (float x)
{
    // The tone bleed follows at a quarter of the hum (see toneLeakLevel).
    pimpl->humLevel = x * 0.015f;
}

void OrganEngine::setKeyClick (float x)
{
    // Ranges from 0.1 to 1; renderChunk passes it to clickGainFor.
    pimpl->clickAmount = x * 0.9f + 0.1f;
}

//==============================================================================
OrganEngine::Pimpl::Pimpl (float sampleRateHz, float tuning)
{
    // 1. Filters and smoothers start from their initial states.
    sineFilter = {};
    lowCutFilter = {};
    bassFilter = {};
    noiseFilter = {};
    pedalSmoother.reset ();
    sagSmoother.reset ();
    // Seed of the noise map. Each step keeps a fraction and adds 19, so the state stays within 19
    // .. 20.
    noiseState = 19.19191919191919;

    // 2.
    sampleRate = validSampleRate (sampleRateHz);
    tuningHz = tuning;
    verbose = false;
    // 1 at 44.1 kHz and 0.91875 at 48 kHz; every filter's configure receives it.
    rateFactor = 44100.0f / sampleRate;

    // 3.
    buildNoteFrequencies (tuningHz);

    // 4. The IV mixture: +19, +24, +28 and +36 semitones, folded below tone 84.
    for (int m = 0; m < numKeys - numBassKeys; ++m)
    {
        int tones[4] = {m + 31, m + 36, m + 40, m + 48};

        // Each tone above 84 drops one octave. Example: m = 45 gives 76, 81, 85 and 93, which
        // become 76, 81, 73 and 81.
        for (int& t : tones)
            if (t > 84)
                t -= 12;

        // The fourth tone, m + 48, can need a second drop: 98 would go to 86 and then to 74.
        if (tones[3] > 84)
            tones[3] -= 12;

        for (int c = 0; c < 4; ++c)
            mixtureTones[m][c] = tones[c];
    }

    for (int i = numBassKeys; i < numKeys; ++i)
    {
        const int m = i - numBassKeys;
        // Treble keys read 16' one octave below, 8' at their own tone, 4' one octave above, then
        // the four mixture tones in slots 3 .. 6.
        keyToneSlots[i][0] = toneSlot (i - 12);
        keyToneSlots[i][1] = toneSlot (i);
        keyToneSlots[i][2] = toneSlot (i + 12);

        for (int c = 0; c < 4; ++c)
            keyToneSlots[i][3 + c] = toneSlot (mixtureTones[m][c]);
    }

    // Bass keys fill only slot 1, their own tone; the accumulators read no other slot for a bass
    // key.
    for (int i = 0; i < numBassKeys; ++i)
        keyToneSlots[i][1] = toneSlot (i);

    for (int i = 0; i < numKeys; ++i)
    {
        keyPitchClasses[i] = 0;

        // Bit k set means the key reads pitch class k. Bass keys contribute slot 1 only, treble
        // keys all seven slots. pitchClassesInUse ORs these masks together.
        for (int c = (i < numBassKeys ? 1 : 0); c < (i < numBassKeys ? 2 : 7); ++c)
            keyPitchClasses[i] |= 1u << (keyToneSlots[i][c] / slotsPerPitchClass);
    }

    // 5.
    for (int k = 0; k < numPitchClasses; ++k)
    {
        phase[k] = 0.0f;
        // An increment of 1 steps one table sample per output sample, which plays each table at
        // its base frequency.
        phaseIncrement[k] = 1.0f;
    }

    // 6.
    lfo = std::make_unique<VibratoLfo> (sampleRate);

    // 7.
    bassFilter.configure (0.023f, 0.9f, rateFactor);
    lowCutFilter.configure (0.012f, 0.01f, rateFactor);
    sineFilter.configure (0.06f, 0.0f, rateFactor);
    noiseFilter.configure (0.75f, 0.1f, rateFactor);

    // 8.
    contactRamp = 1.0f / (sampleRate * 0.002f);
    // The ramp just set makes a contact's level rise from 0 to 1 in 2 ms: at 44100 Hz that is 88.2
    // samples, a step of about 0.01134.
    contactClick = false;
    releaseClick = false;
    clickLength = 0;
    clickPosition = 0;

    // 9.
    reset ();

    // 10.
    generateWaveforms ();

    // 11. Hum table: 32 periods of a soft-clipped mains hum plus low-passed noise.
    {
        // The period is a whole number of samples, and humFrequency is recomputed so that each
        // period fits exactly. Examples: 44100 Hz gives 882 samples and 50 Hz; 11025 Hz gives 220
        // samples and about 50.11 Hz. The 32 periods then loop without a jump in the hum wave.
        const int period = (int) (sampleRate / 50.0f);
        const float humFrequency = sampleRate / (float) period;
        humLength = 32 * period;
        humPosition = 0;
        // Holds at least one entry, so renderChunk's read at index 0 stays in range even when
        // humLength is 0.
        humTable.assign ((std::size_t) std::max (1, humLength), 0.0f);

        const float twoPiOverRate = twoPi / sampleRate;
        const double clipGain = (double) 0.3f;

        for (int i = 0; i < humLength; ++i)
        {
            // The noise filter keeps the state this loop leaves; reset clears only the bass and
            // low-cut filters.
            const float n = noiseStep ();
            const float y = noiseFilter.step (n * 0.2f);
            const float a = (float) i * twoPiOverRate * humFrequency;
            // tanh of 5 sin clips the hum towards ±1 before the 0.3 gain, and the filtered noise
            // is then added.
            humTable[(std::size_t) i] = (float) (std::tanh (5.0 * std::sin ((double) a)) * clipGain + (double) y);
        }
    }

    // 12. Control defaults (the setters' results for 0.5, except pedal, vibrato and leakage).
    lfo->increment = lfo->inverseSampleRate * 40.212387f;
    vibratoDepth = 0.015f;
    clickAmount = 0.55f;

    for (auto& d : drawbar)
        d = 0.5f;

    vibratoOn = false;
    // Pedal fully open and leakage off. The pedal and sag smoothers still start at 0 and glide up.
    pedal = 1.0f;
    humLevel = 0.0f;
}

void OrganEngine::Pimpl::buildNoteFrequencies (float tuning)
{
    const double r = 1.059463094359;
    // r is the semitone ratio 2^(1/12), and tuning / 64 × r³ gives MIDI note 0 when tuning is note
    // 69's frequency. 440 gives 8.1758 Hz, and note 69 then comes out at 440.
    double a = (double) tuning * 0.015625 * r * r * r;

    for (int n = 0; n < 128; ++n)
    {
        noteFrequency[n] = (float) a;
        a = a * r;
    }
}

void OrganEngine::Pimpl::generateWaveforms ()
{
    if (verbose)
        std::fputs ("Tirel> Generating waveforms...\n", stdout);

    int lengths[numPitchClasses];
    float baseFrequency[numPitchClasses];
    int totalFloats = 0;

    for (int k = 0; k < numPitchClasses; ++k)
    {
        // One period of note 36 + k, truncated to whole samples. At 44100 Hz with 440 tuning,
        // 44100 / 65.406 = 674.2 gives a length of 674 and a base of 65.43 Hz. Every octave of the
        // class shares this length.
        lengths[k] = (int) (sampleRate / noteFrequency[36 + k]);
        baseFrequency[k] = sampleRate / (float) lengths[k];
        toneTableLengthAsFloat[k] = (float) lengths[k];
        toneTableOffset[k] = totalFloats;
        // One extra row per class holds a copy of row 0. Each row is rowStride floats and holds
        // the octaves followed by their differences.
        totalFloats += (lengths[k] + 1) * rowStride;
    }

    // Tone 84 is the only tone of octave 7 and belongs to class 0.
    for (int t = 0; t < numTones; ++t)
        toneTableLength[t] = lengths[t == 84 ? 0 : t % 12];

    toneTables.assign ((std::size_t) totalFloats, 0.0f);

    const float twoPiOverRate = twoPi / sampleRate;

    for (int t = 0; t < numTones; ++t)
    {
        const int k = t == 84 ? 0 : t % 12;
        const int octave = t == 84 ? 7 : t / 12;
        const int length = toneTableLength[t];

        float frequency = baseFrequency[k];

        // Octave o repeats the base period 2^o times within the same table length.
        for (int j = 0; j < octave; ++j)
            frequency = frequency * 2.0f;

        ResonantLowpass filter;
        // The cutoff setting rises with the tone: 0.295 at tone 0 and about 0.690 at tone 84.
        filter.configure ((float) t * 0.0047058826f + 0.295f, 0.01f, rateFactor);

        // The odd harmonics at 1/h below half the rate form a band-limited square wave. At 44100
        // Hz, tone 12 (130.86 Hz) gives a bound of 168, so harmonics 1 .. 167; tone 84, near 8.4
        // kHz, gets only h = 1.
        const int numHarmonicsBound = (int) (sampleRate * 0.5f / frequency);
        // The level grows with the tone, from 0.3 at tone 0 to about 1.387 at tone 84, and is
        // scaled by 0.05 when stored.
        const float level = (float) t * 0.012941177f + 0.3f;

        // Of the 2 L samples the table keeps L/2 .. L/2 + L - 1; the first L/2 let
        // the filter settle and the samples after the kept ones influence nothing.
        const int first = length / 2;
        const int end = first + length;
        // Each octave writes its own column of every row, so a row interleaves all the octaves of
        // one table position.
        float* const out = toneTables.data () + toneTableOffset[k] + octave;

        for (int i = 0; i < end; ++i)
        {
            const float w = (float) i * twoPiOverRate * frequency;
            float s = 0.0f;

            for (int h = 1; h < numHarmonicsBound; h += 2)
            {
                float x = (float) h * w;
                // Subtracting whole turns gives sinf a small argument, within [-2π, π).
                x = x - twoPi * (float) ((int) ((x - 3.1415927f) * 0.15915494f) + 1);
                s = s + sinf (x) / (float) h;
            }

            const float y = filter.step (s);

            if (i >= first)
                out[(i - first) * rowStride] = (level * y) * 0.05f;
        }

        // The phase wraps only once it exceeds L, so a phase of exactly L reads row L, which
        // copies row 0.
        out[length * rowStride] = out[0];
    }

    // The differences to the next position, as the interpolation forms them.
    for (int k = 0; k < numPitchClasses; ++k)
    {
        float* const base = toneTables.data () + toneTableOffset[k];
        const int length = lengths[k];

        for (int n = 0; n <= length; ++n)
        {
            // Row L - 1 takes its difference towards row 0. Row L, being equal to row 0, gets a
            // difference of 0.
            const int nx = n + 1 < length ? n + 1 : 0;

            for (int j = 0; j < slotsPerPitchClass; ++j)
                base[n * rowStride + slotsPerPitchClass + j] = base[nx * rowStride + j] - base[n * rowStride + j];
        }
    }
}

float OrganEngine::Pimpl::noiseStep () noexcept
{
    // Squares the state, keeps the fraction and maps it to -1 .. 1. The seed 19.1919... squares to
    // about 368.33, which gives about -0.34 and a next state of about 19.33.
    double y = noiseState * noiseState;
    y = y - (double) (std::int32_t) y;
    const float out = (float) ((y - 0.5) * 2.0);
    noiseState = y + 19.0;
    return out;
}

//==============================================================================
void OrganEngine::Pimpl::noteOn (int midiNote)
{
    // MIDI note 36 is key 0; notes outside the keyboard are ignored.
    const int i = midiNote - 36;

    if (i < 0 || i >= numKeys)
        return;

    // Each contact closes once the travel passes its random threshold in 0 .. 1, so the contacts
    // of one press close at different moments, each ramping again from 0.
    for (int c = 0; c < numContacts; ++c)
    {
        contactLevel[i][c] = 0.0f;
        contactThreshold[i][c] = drawRandom ();
    }

    clickOffset = (drawRandom () - 0.5f) * 0.1f;
    // heldKeys caps at 61. sagTarget falls by 0.02 per held key and stops at 0.6 from 20 keys on;
    // 5 keys give 0.9.
    heldKeys = std::min (heldKeys + 1.0f, 61.0f);
    sagTarget = 1.0f - std::min (0.4f, heldKeys * 0.02f);
    // The click noise lasts 20 .. 79 samples.
    clickLength = (int) (drawRandom () * 60.0f + 20.0f);
    // Travel grows by 100 .. 220 per second and reaches 1 after about 4.5 .. 10 ms. keyTravel is
    // not reset, so a key pressed again while it is still returning climbs from where it is.
    keyAttackRate[i] = (1.0f / sampleRate) * (drawRandom () * 120.0f + 100.0f);
    keyDown[i] = true;
    // Marks the key for renderChunk's walk over activeKeys.
    activeKeys |= std::uint64_t (1) << i;
}

void OrganEngine::Pimpl::noteOff (int midiNote, int velocity)
{
    const int i = midiNote - 36;

    // A key that is not down is ignored, which also keeps heldKeys from counting one release
    // twice.
    if (i < 0 || i >= numKeys || ! keyDown[i])
        return;

    heldKeys = std::max (heldKeys - 1.0f, 0.0f);
    // 0.007874016 is 1/127, so velocity 127 gives the full clickGain ().
    releaseClickGain = ((float) velocity * 0.007874016f) * clickGain ();
    sagTarget = 1.0f - std::min (0.4f, heldKeys * 0.02f);
    // The position is shared with the contact click, so a release restarts whatever click was
    // running.
    clickPosition = 0;
    clickLength = (int) (drawRandom () * 60.0f + 20.0f);

    // Release clicks come only from keys above index 11, that is MIDI 48 and up.
    if (i > 11)
        releaseClick = true;

    // Travel falls by 120 .. 180 per second, taking 5.6 .. 8.3 ms from full travel to rest.
    keyReleaseRate[i] = (1.0f / sampleRate) * (drawRandom () * 60.0f + 120.0f);
    keyDown[i] = false;

    // A bass key sounds exactly while it is down; a treble key stays in the
    // matrix until its travel has returned to 0.
    if (i < numBassKeys)
        activeKeys &= ~(std::uint64_t (1) << i);
}

void OrganEngine::Pimpl::reset ()
{
    for (int i = 0; i < numKeys; ++i)
    {
        keyTravel[i] = 0.0f;
        keyDown[i] = false;

        for (int c = 0; c < numContacts; ++c)
        {
            contactThreshold[i][c] = 0.0f;
            contactLevel[i][c] = 0.0f;
        }
    }

    // Only the bass and low-cut filters are cleared; the phases, the other filters, the smoothers,
    // the click and the hum position carry on.
    bassFilter.clearState ();
    lowCutFilter.clearState ();
    heldKeys = 0.0f;
    sagTarget = 1.0f;
    activeKeys = 0;
}

unsigned OrganEngine::Pimpl::pitchClassesInUse () noexcept
{
    // pitchClassKeys records the key set the cached mask was built for, so the mask is rebuilt
    // only when activeKeys has changed. Example: with keys 1 and 3 active, it ORs
    // keyPitchClasses[1] and keyPitchClasses[3].
    if (activeKeys != pitchClassKeys)
    {
        unsigned mask = 0;

        // keys &= keys - 1 clears the lowest set bit, so each active key is visited once, lowest
        // index first.
        for (std::uint64_t keys = activeKeys; keys != 0; keys &= keys - 1)
            mask |= keyPitchClasses[__builtin_ctzll (keys)];

        pitchClassMask = mask;
        pitchClassKeys = activeKeys;
    }

    return pitchClassMask;
}

inline void OrganEngine::Pimpl::stepKeyContacts (int key, int lane, float& bus16, float& bus8, float& bus4,
                                                 float& busIV, bool& clickStarted)
{
    // accumulateKey has already advanced the travel for this sample, so the thresholds are tested
    // against the new travel.
    const float travel = keyTravel[key];
    const std::int32_t* const slots = keyToneSlots[key];

    for (int c = 0; c < numContacts; ++c)
    {
        // A contact passes nothing until the key's travel exceeds its threshold.
        if (! (travel > contactThreshold[key][c]))
            continue;

        float level = contactLevel[key][c];

        if (level < 1.0f)
        {
            // Starting from 0, the first step gives exactly contactRamp, which the test below uses
            // to spot a contact that has just closed. The level can end slightly above 1, for
            // example 0.995 + 0.0113.
            level = level + contactRamp;
            contactLevel[key][c] = level;

            // The contact's first step starts a click if its own drawbar is up.
            if (level == contactRamp && chunkFootage[c] > 0.0f)
                clickStarted = true;
        }

        // Contacts 0, 1 and 2 feed the 16', 8' and 4' buses. Any higher contact feeds the IV bus
        // with its four mixture tones, weighted by that contact's level.
        switch (c)
        {
            case 0:
                bus16 = bus16 + level * toneBlock[slots[0]][lane];
                break;
            case 1:
                bus8 = bus8 + level * toneBlock[slots[1]][lane];
                break;
            case 2:
                bus4 = bus4 + level * toneBlock[slots[2]][lane];
                break;
            default:
                busIV = busIV + (((toneBlock[slots[3]][lane] + toneBlock[slots[4]][lane]) + toneBlock[slots[5]][lane]) +
                                 toneBlock[slots[6]][lane]) *
                                    level;
                break;
        }
    }
}

void OrganEngine::Pimpl::advancePhases (float v, const float* increment) noexcept
{
#if defined(__SSE2__)
    const __m128 offset = _mm_set1_ps (v);

    for (int k = 0; k < numPitchClasses; k += 4)
    {
        const __m128 length = _mm_loadu_ps (toneTableLengthAsFloat + k);
        const __m128 p = _mm_add_ps (_mm_add_ps (offset, _mm_loadu_ps (increment + k)), _mm_loadu_ps (phase + k));
        // Lanes that went past the table length get the length subtracted, chosen by a compare
        // mask rather than a branch.
        const __m128 past = _mm_cmpgt_ps (p, length);
        const __m128 wrapped = _mm_sub_ps (p, length);
        _mm_storeu_ps (phase + k, _mm_or_ps (_mm_and_ps (past, wrapped), _mm_andnot_ps (past, p)));
    }
#else
    for (int k = 0; k < numPitchClasses; ++k)
    {
        float p = (v + increment[k]) + phase[k];
        const float length = toneTableLengthAsFloat[k];

        if (p > length)
            p = p - length;

        phase[k] = p;
    }
#endif
}

template <int Lanes>
inline void OrganEngine::Pimpl::accumulateKey (int i, float* bus16, float* bus8, float* bus4, float* busIV, float* bass,
                                               bool* clickStarted)
{
    const std::uint64_t bit = std::uint64_t (1) << i;
    const std::int32_t* const slots = keyToneSlots[i];

    // A bass key has no travel or contacts: it adds its 8' tone at full level while down, and
    // leaves activeKeys once it is up.
    if (i < numBassKeys)
    {
        if (keyDown[i])
        {
            const float* const t8 = toneBlock[slots[1]];

            for (int s = 0; s < Lanes; ++s)
                bass[s] = bass[s] + t8[s];
        }
        else
        {
            activeKeys &= ~bit;
        }

        return;
    }

    const float* const t16 = toneBlock[slots[0]];
    const float* const t8 = toneBlock[slots[1]];
    const float* const t4 = toneBlock[slots[2]];
    const float* const m0 = toneBlock[slots[3]];
    const float* const m1 = toneBlock[slots[4]];
    const float* const m2 = toneBlock[slots[5]];
    const float* const m3 = toneBlock[slots[6]];

    if (keyDown[i] && ! (keyTravel[i] < 1.0f))
    {
        // Fully down: all four footages at full level for every sample.
        for (int s = 0; s < Lanes; ++s)
        {
            bus16[s] = bus16[s] + t16[s];
            bus8[s] = bus8[s] + t8[s];
            bus4[s] = bus4[s] + t4[s];
            busIV[s] = busIV[s] + (((m0[s] + m1[s]) + m2[s]) + m3[s]);
        }
    }
    else if (! keyDown[i] && ! (keyTravel[i] > 0.0f))
    {
        // At rest: silent for every sample.
        keyTravel[i] = 0.0f;
        // Removing the key lets later chunks skip it and drops its pitch classes from
        // pitchClassesInUse.
        activeKeys &= ~bit;
    }
    else
    {
        // A key in motion is stepped sample by sample. While pressed, travel rises and the
        // contacts ramp; once travel reaches 1 within the chunk, the remaining samples take every
        // footage at full level.
        for (int s = 0; s < Lanes; ++s)
        {
            if (keyDown[i])
            {
                if (keyTravel[i] < 1.0f)
                {
                    keyTravel[i] = keyTravel[i] + keyAttackRate[i];
                    stepKeyContacts (i, s, bus16[s], bus8[s], bus4[s], busIV[s], clickStarted[s]);
                }
                else
                {
                    bus16[s] = bus16[s] + t16[s];
                    bus8[s] = bus8[s] + t8[s];
                    bus4[s] = bus4[s] + t4[s];
                    busIV[s] = busIV[s] + (((m0[s] + m1[s]) + m2[s]) + m3[s]);
                }
            }
            else if (keyTravel[i] > 0.0f)
            {
                // On release the contact levels are no longer used, and all four footages follow
                // the falling travel. After travel reaches 0 or below, the key is silent and is
                // removed by the next chunk's at-rest test.
                const float travel = keyTravel[i] - keyReleaseRate[i];
                keyTravel[i] = travel;
                bus16[s] = bus16[s] + travel * t16[s];
                bus8[s] = bus8[s] + travel * t8[s];
                bus4[s] = bus4[s] + travel * t4[s];
                busIV[s] = busIV[s] + (((m0[s] + m1[s]) + m2[s]) + m3[s]) * travel;
            }
            else
            {
                keyTravel[i] = 0.0f;
            }
        }
    }
}

void OrganEngine::Pimpl::accumulateKeysVectorised (float* bus16, float* bus8, float* bus4, float* busIV, float* bass,
                                                   bool* clickStarted)
{
    // The sums live in registers while keys are steady (fully down, or up and
    // at rest); a key in motion is handled sample by sample on the arrays.
    Vec8 b16 = Vec8::zero (), b8 = Vec8::zero (), b4 = Vec8::zero (), bIV = Vec8::zero (), bBass = Vec8::zero ();

    // The walk uses a copy, so accumulateKey can clear bits of activeKeys without disturbing it.
    for (std::uint64_t keys = activeKeys; keys != 0; keys &= keys - 1)
    {
        const int i = __builtin_ctzll (keys);
        const std::int32_t* const slots = keyToneSlots[i];

        if (i < numBassKeys && keyDown[i])
        {
            bBass = bBass + Vec8::load (toneBlock[slots[1]]);
        }
        else if (i >= numBassKeys && keyDown[i] && ! (keyTravel[i] < 1.0f))
        {
            b16 = b16 + Vec8::load (toneBlock[slots[0]]);
            b8 = b8 + Vec8::load (toneBlock[slots[1]]);
            b4 = b4 + Vec8::load (toneBlock[slots[2]]);
            bIV = bIV + (((Vec8::load (toneBlock[slots[3]]) + Vec8::load (toneBlock[slots[4]])) +
                          Vec8::load (toneBlock[slots[5]])) +
                         Vec8::load (toneBlock[slots[6]]));
        }
        else
        {
            // The registers are stored before accumulateKey adds into the arrays and reloaded
            // after, so every bus still sums its keys in key order.
            b16.store (bus16);
            b8.store (bus8);
            b4.store (bus4);
            bIV.store (busIV);
            bBass.store (bass);
            accumulateKey<maxLanes> (i, bus16, bus8, bus4, busIV, bass, clickStarted);
            b16 = Vec8::load (bus16);
            b8 = Vec8::load (bus8);
            b4 = Vec8::load (bus4);
            bIV = Vec8::load (busIV);
            bBass = Vec8::load (bass);
        }
    }

    b16.store (bus16);
    b8.store (bus8);
    b4.store (bus4);
    bIV.store (busIV);
    bBass.store (bass);
}

void OrganEngine::Pimpl::accumulateKeysSingle (float* bus16, float* bus8, float* bus4, float* busIV, float* bass,
                                               bool* clickStarted)
{
    // As accumulateKeysVectorised, for a single sample.
    float b16 = 0.0f, b8 = 0.0f, b4 = 0.0f, bIV = 0.0f, bBass = 0.0f;

    for (std::uint64_t keys = activeKeys; keys != 0; keys &= keys - 1)
    {
        const int i = __builtin_ctzll (keys);
        const std::int32_t* const slots = keyToneSlots[i];

        if (i < numBassKeys && keyDown[i])
        {
            bBass = bBass + toneBlock[slots[1]][0];
        }
        else if (i >= numBassKeys && keyDown[i] && ! (keyTravel[i] < 1.0f))
        {
            b16 = b16 + toneBlock[slots[0]][0];
            b8 = b8 + toneBlock[slots[1]][0];
            b4 = b4 + toneBlock[slots[2]][0];
            bIV = bIV + (((toneBlock[slots[3]][0] + toneBlock[slots[4]][0]) + toneBlock[slots[5]][0]) +
                         toneBlock[slots[6]][0]);
        }
        else
        {
            bus16[0] = b16;
            bus8[0] = b8;
            bus4[0] = b4;
            busIV[0] = bIV;
            bass[0] = bBass;
            accumulateKey<1> (i, bus16, bus8, bus4, busIV, bass, clickStarted);
            b16 = bus16[0];
            b8 = bus8[0];
            b4 = bus4[0];
            bIV = busIV[0];
            bBass = bass[0];
        }
    }

    bus16[0] = b16;
    bus8[0] = b8;
    bus4[0] = b4;
    busIV[0] = bIV;
    bass[0] = bBass;
}

template <int Lanes> void OrganEngine::Pimpl::renderChunk (float* output)
{
    // Controls are read once per chunk; everything derived from them in this
    // chunk comes from these values.
    const float hum = humLevel;
    const float d0 = drawbar[0], d1 = drawbar[1], d2 = drawbar[2], d3 = drawbar[3], d4 = drawbar[4], d5 = drawbar[5];
    const float contactGain = clickGainFor (d0, d1, d2, d3, clickAmount);
    const float pedalTarget = pedal;

    // The twelve tuning trims are copied only after one has changed; a copy in
    // every chunk slows the single-sample render noticeably. The flag is
    // cleared before the values are read, so a trim set meanwhile raises it
    // again for the next chunk.
    if (tuningChanged.load (std::memory_order_relaxed) && tuningChanged.exchange (false, std::memory_order_acquire))
        for (int k = 0; k < numPitchClasses; ++k)
            increments[k] = phaseIncrement[k];

    // chunkFootage lets stepKeyContacts start a click only for contacts whose drawbar is up in
    // this chunk.
    chunkFootage[0] = d0;
    chunkFootage[1] = d1;
    chunkFootage[2] = d2;
    chunkFootage[3] = d3;

    // With leakage on, tones 50 .. 79 span all twelve pitch classes, so every class is computed.
    // Otherwise only the classes of active keys are computed, and 0 skips the tone work.
    const unsigned classes = hum > 0.0f ? 0xFFFu : pitchClassesInUse ();

    // 1., 2. Vibrato, generators and dividers, sample by sample. The phases always
    // advance; tones are computed only for the pitch classes that sounding keys or
    // the leakage read.
    alignas (16) float phaseAt[Lanes][numPitchClasses];
    // Stays 0 with vibrato off, and renderChunk then does not advance the LFO.
    alignas (16) float vibrato[Lanes] = {};

    if (vibratoOn)
    {
        VibratoLfo& oscillator = *lfo;
        const float depth = vibratoDepth, rate = oscillator.increment;

        for (int s = 0; s < Lanes; ++s)
        {
            oscillator.advance (rate);
            vibrato[s] = oscillator.valueAtPhase () * depth;
        }
    }

#if defined(__SSE2__)
    {
        // The twelve phases stay in registers for the whole chunk.
        __m128 p0 = _mm_loadu_ps (phase), p1 = _mm_loadu_ps (phase + 4), p2 = _mm_loadu_ps (phase + 8);
        // The aligned loads require increments to start on a 16-byte boundary.
        const __m128 i0 = _mm_load_ps (increments), i1 = _mm_load_ps (increments + 4),
                     i2 = _mm_load_ps (increments + 8);
        const __m128 l0 = _mm_loadu_ps (toneTableLengthAsFloat), l1 = _mm_loadu_ps (toneTableLengthAsFloat + 4),
                     l2 = _mm_loadu_ps (toneTableLengthAsFloat + 8);

        auto advance = [] (__m128 p, __m128 offset, __m128 increment, __m128 length)
        {
            p = _mm_add_ps (_mm_add_ps (offset, increment), p);
            const __m128 past = _mm_cmpgt_ps (p, length);
            return _mm_or_ps (_mm_and_ps (past, _mm_sub_ps (p, length)), _mm_andnot_ps (past, p));
        };

        // Each sample adds its own vibrato offset to every phase step.
        for (int s = 0; s < Lanes; ++s)
        {
            const __m128 offset = _mm_set1_ps (vibrato[s]);
            p0 = advance (p0, offset, i0, l0);
            p1 = advance (p1, offset, i1, l1);
            p2 = advance (p2, offset, i2, l2);

            // Per-sample phases are kept only when some class will be read.
            if (classes != 0)
            {
                _mm_store_ps (phaseAt[s], p0);
                _mm_store_ps (phaseAt[s] + 4, p1);
                _mm_store_ps (phaseAt[s] + 8, p2);
            }
        }

        _mm_storeu_ps (phase, p0);
        _mm_storeu_ps (phase + 4, p1);
        _mm_storeu_ps (phase + 8, p2);
    }
#else
    // Without SSE2, advancePhases moves the phases and they are copied out for every sample.
    for (int s = 0; s < Lanes; ++s)
    {
        advancePhases (vibrato[s], increments);

        for (int k = 0; k < numPitchClasses; ++k)
            phaseAt[s][k] = phase[k];
    }
#endif

    // Each class in use fills its toneBlock rows, k × slotsPerPitchClass + octave, with lane s
    // holding sample s. Rows of unused classes keep older values that no active key reads.
    for (unsigned remaining = classes; remaining != 0; remaining &= remaining - 1)
    {
        const int k = __builtin_ctz (remaining);
        const float* const base = toneTables.data () + toneTableOffset[k];

        if constexpr (Lanes == maxLanes)
        {
            // Eight octaves of one sample at a time, then turned into eight
            // samples of one tone per row of toneBlock.
            alignas (16) float values[maxLanes][slotsPerPitchClass];

            for (int s = 0; s < Lanes; ++s)
            {
                // (T[nx] - T[n]) * f + T[n], the difference read from the row.
                const float p = phaseAt[s][k];
                // Example: p = 12.25 gives n = 12 and f = 0.25, so each octave becomes T[12] +
                // 0.25 × (T[13] - T[12]).
                const int n = (int) p;
                const float f = p - (float) n;
                const float* const row = base + n * rowStride;
                const Vec8 sample = Vec8::load (row);
                const Vec8 difference = Vec8::load (row + slotsPerPitchClass);
                (difference * Vec8::broadcast (f) + sample).store (values[s]);
            }

            // values[s][octave] becomes toneBlock[k × slotsPerPitchClass + octave][s]; the rows
            // are maxLanes floats apart.
            transpose8x8 (&values[0][0], toneBlock[k * slotsPerPitchClass], maxLanes);
        }
        else
        {
            // A single lane writes lane 0 only, the lane accumulateKeysSingle reads.
            for (int s = 0; s < Lanes; ++s)
            {
                const float p = phaseAt[s][k];
                const int n = (int) p;
                const float f = p - (float) n;
                const float* const row = base + n * rowStride;

                for (int j = 0; j < slotsPerPitchClass; ++j)
                    toneBlock[k * slotsPerPitchClass + j][s] = row[slotsPerPitchClass + j] * f + row[j];
            }
        }
    }

    lastToneLane = Lanes - 1;

    // 4. Key matrix, key by key in key order; each bus of each sample sums its
    // keys in that order.
    alignas (16) float bus16[Lanes] = {}, bus8[Lanes] = {}, bus4[Lanes] = {}, busIV[Lanes] = {}, bass[Lanes] = {};
    // stepKeyContacts sets the entry for a sample in which a contact first closed.
    bool clickStarted[Lanes] = {};

    if constexpr (Lanes == maxLanes)
        accumulateKeysVectorised (bus16, bus8, bus4, busIV, bass, clickStarted);
    else
        accumulateKeysSingle (bus16, bus8, bus4, busIV, bass, clickStarted);

    // Tone bleed of the leakage: tones 50 .. 79 in increasing order, per sample.
    alignas (16) float leakTones[Lanes] = {};

    if (hum > 0.0f)
    {
        if constexpr (Lanes == maxLanes)
        {
            // Sums in increasing tone order, the same order as the per-lane sum below.
            Vec8 sum = Vec8::load (toneBlock[toneSlot (50)]);

            for (int t = 51; t <= 79; ++t)
                sum = sum + Vec8::load (toneBlock[toneSlot (t)]);

            sum.store (leakTones);
        }
        else
        {
            for (int s = 0; s < Lanes; ++s)
            {
                float sum = toneBlock[toneSlot (50)][s];

                for (int t = 51; t <= 79; ++t)
                    sum = sum + toneBlock[toneSlot (t)][s];

                leakTones[s] = sum;
            }
        }
    }

    // 3., 5. - 12. The rest of each sample, in sample order. The running state is
    // worked on in local copies (so that writing the output cannot be taken for a
    // write to it) and stored back afterwards.
    ResonantLowpass noiseLp = noiseFilter, sineLp = sineFilter, lowCutLp = lowCutFilter, bassLp = bassFilter;
    OnePoleSmoother pedalGlide = pedalSmoother, sagGlide = sagSmoother;
    double noiseValue = noiseState;
    std::int32_t position = clickPosition;
    bool releasing = releaseClick, closing = contactClick;
    std::int32_t humAt = humPosition;
    const std::int32_t clickEnd = clickLength;
    const float offset = clickOffset, releaseGain = releaseClickGain;
    const float sag = sagTarget, leakGain = toneLeakLevelFor (hum);
    alignas (16) float result[Lanes];

    for (int s = 0; s < Lanes; ++s)
    {
        // 3. Click noise; a contact that began closing in this sample's key matrix
        // starts its click after this step, as if the matrix had run in between.
        double y = noiseValue * noiseValue;
        // The same map as noiseStep, run on the local copy of its state.
        y = y - (double) (std::int32_t) y;
        const float z = (float) ((y - 0.5) * 2.0);
        noiseValue = y + 19.0;

        // clickOffset, drawn at each noteOn, shifts the filtered noise by up to ±0.05.
        const float noise = noiseLp.step (z) + offset;
        float click = 0.0f;

        // Release and contact clicks share position and clickEnd; each one stops and rewinds the
        // position once the position passes clickEnd.
        if (releasing)
        {
            ++position;
            click = noise * releaseGain;

            if (position > clickEnd)
            {
                position = 0;
                releasing = false;
            }
        }

        if (closing)
        {
            ++position;
            click = click + noise * contactGain;

            if (position > clickEnd)
            {
                position = 0;
                closing = false;
            }
        }

        if (clickStarted[s])
        {
            closing = true;
            position = 0;
        }

        // 5. Drawbar mix.
        const float a = (((bus16[s] * d0 + click) + bus8[s] * d1) + bus4[s] * d2) + busIV[s] * d3;

        // 6., 7. Sine register.
        const float sine = sineLp.step (a + a) + click;
        // The sine register low-passes twice the mix, and aWithSine adds 0.6 of it back into the
        // signal that the master drawbar scales.
        const float aWithSine = a + sine * 0.6f;

        // 8. Leakage of hum and tones.
        float leak = 0.0f;

        if (hum > 0.0f)
        {
            // The hum position advances before the read and wraps at humLength.
            if (++humAt >= humLength)
                humAt = 0;

            const float h = humTable[(std::size_t) humAt];
            leak = leakTones[s] * leakGain + hum * h;
        }

        // 9. Sine and master drawbars.
        const float m = sine * d4 + aWithSine * d5;

        // 10. Volume pedal and supply sag.
        const float p = pedalGlide.step (pedalTarget);
        // Both smoothers glide towards their targets, the pedal and the sag set by the held-key
        // count. Their product scales the organ signal: g = 0.9 with p = 1 lowers it by 10 %.
        const float g = sagGlide.step (sag);

        // 11. Low cut and bass section.
        const float lowCut = lowCutLp.step (m);
        // m minus its ResonantLowpass output keeps what that filter rejects, and the bass bus goes
        // through its own filter at double level. The sum, scaled by g × p, is subtracted from the
        // leakage, so the organ part reaches the output with its sign inverted.
        const float bassOut = bassLp.step (bass[s] + bass[s]);

        // 12.
        result[s] = leak - ((m - lowCut) + bassOut) * (g * p);
    }

    // The running state goes back to the members only after every sample of the chunk.
    noiseFilter = noiseLp;
    sineFilter = sineLp;
    lowCutFilter = lowCutLp;
    bassFilter = bassLp;
    pedalSmoother = pedalGlide;
    sagSmoother = sagGlide;
    noiseState = noiseValue;
    clickPosition = position;
    releaseClick = releasing;
    contactClick = closing;
    humPosition = humAt;

    for (int s = 0; s < Lanes; ++s)
        output[s] = result[s];
}

float OrganEngine::Pimpl::renderSample ()
{
    float out;
    // With one lane, the controls and tuning trims are read again for each sample.
    renderChunk<1> (&out);
    return out;
}

void OrganEngine::Pimpl::renderBlock (float* output, int numSamples)
{
    int done = 0;

    // Full chunks come first, then the rest one sample at a time. With maxLanes = 8, 20 samples
    // become two chunks and four single samples; a count of zero or less renders nothing.
    for (; done + maxLanes <= numSamples; done += maxLanes)
        renderChunk<maxLanes> (output + done);

    for (; done < numSamples; ++done)
        renderChunk<1> (output + done);
}
