#pragma once

#include "core/OnePoleSmoother.h"
#include "core/RelaxedAtomic.h"
#include "core/ResonantLowpass.h"
#include "core/VibratoLfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The organ engine: twelve top-octave generators whose phases read every
    octave table of their pitch class, a 61-key manual with travelling keys and
    four contacts per treble key, key clicks, drawbar mix, sine register, low
    cut, bass section, leakage, volume pedal and supply sag. Renders one mono
    sample per call.

    Built for one sample rate and one tuning (construction computes all tables
    and allocates; do it off the audio thread). noteOn, noteOff and renderSample
    never allocate or lock; they belong to the audio thread. The control setters
    may be called from any thread: each stores one atomic value (relaxed order)
    that the audio thread reads once per chunk of up to eight samples, so a
    change applies from the next chunk on. What depends on several controls
    (the contact-click gain, the tone-leak gain) is derived on the audio thread
    from the values it read, so it never mixes an old value with a new one. */
class OrganEngine
{
public:
    struct Pimpl;

    /** A sample rate of 0 or below (or not a number) is treated as 44100 Hz. */
    OrganEngine (float sampleRate, float tuningHz);
    ~OrganEngine ();

    OrganEngine (const OrganEngine&) = delete;
    OrganEngine& operator= (const OrganEngine&) = delete;

    /** Presses the key of a MIDI note (36 .. 96; others are ignored). */
    void noteOn (int midiNote);
    /** Releases the key of a MIDI note; the velocity (0 .. 127) sets the release-click gain. */
    void noteOff (int midiNote, int velocity);
    /** Releases every key at once, silently. */
    void reset ();
    /** Computes the next output sample. */
    float renderSample ();
    /** Computes the next numSamples output samples; the same samples as that many
        calls of renderSample, computed faster. */
    void renderBlock (float* output, int numSamples);

    void setPedal (float x);
    void setDrawbar16 (float x);
    void setDrawbar8 (float x);
    void setDrawbar4 (float x);
    void setDrawbarIV (float x);
    void setDrawbarSine (float x);
    void setDrawbarMaster (float x);
    void setVibratoOn (bool on);
    /** Tuning trim of pitch class k (0 = C .. 11 = B); other k are ignored. */
    void setNoteTune (int k, float x);
    void setVibratoRate (float x);
    void setVibratoDepth (float x);
    void setLeakage (float x);
    void setKeyClick (float x);

    /** The engine's state record, for the processor's per-sample loop and for inspection. */
    Pimpl& getPimpl () noexcept { return *pimpl; }
    const Pimpl& getPimpl () const noexcept { return *pimpl; }

private:
    std::unique_ptr<Pimpl> pimpl;
};

/** The complete state of an organ engine.

    Index conventions: pitch class k = 0 .. 11 (C .. B); tone t = 12 j + k for
    octave j = 0 .. 6, plus tone 84 (C of octave 7); key i = MIDI note - 36,
    keys 0 .. 11 the bass section, 12 .. 60 the treble keys.

    Memory layout: the eight tables that share a generator (octaves 0 .. 6 of a
    pitch class, and tone 84 with pitch class C) are interleaved, so one phase
    reads all of them from adjacent memory. Each table position n is a row of
    sixteen floats: the eight table samples at n, then the eight differences
    T[nx] - T[n] to the next position nx that the interpolation uses (computed
    once here instead of on every read; the same single-precision values).
    `toneBlock` uses the same slot order (see toneSlot). */
struct OrganEngine::Pimpl
{
    static constexpr int numPitchClasses = 12;
    static constexpr int numTones = 85;
    static constexpr int numKeys = 61;
    static constexpr int numBassKeys = 12;
    static constexpr int numContacts = 4;
    static constexpr int slotsPerPitchClass = 8;
    static constexpr int numToneSlots = numPitchClasses * slotsPerPitchClass;
    static constexpr int rowStride = 2 * slotsPerPitchClass; // samples, then differences

    Pimpl (float sampleRate, float tuningHz);

    Pimpl (const Pimpl&) = delete;
    Pimpl& operator= (const Pimpl&) = delete;

    void buildNoteFrequencies (float tuning);
    void generateWaveforms ();

    void noteOn (int midiNote);
    void noteOff (int midiNote, int velocity);
    void reset ();
    float renderSample ();
    void renderBlock (float* output, int numSamples);

    /** The contact step of a treble key in motion for one sample (lane) of the
        current chunk: closes contacts whose threshold the travel has passed and
        adds their levels times their tones to the four buses. A contact that
        starts closing sets clickStarted; the click itself starts after that
        sample's click step. */
    void stepKeyContacts (int key, int lane, float& bus16, float& bus8, float& bus4, float& busIV, bool& clickStarted);

    /** Renders `Lanes` consecutive samples: first the generators for every sample,
        then the key matrix key by key for all samples, then the rest sample by
        sample. Each sample's arithmetic is exactly that of a single-sample render. */
    template <int Lanes> void renderChunk (float* output);

    /** Advances the twelve generator phases by one sample with vibrato offset v
        and the twelve phase increments of the chunk. */
    void advancePhases (float v, const float* increment) noexcept;

    /** The key matrix of one chunk: adds each active key, in key order, to the
        buses of every sample (lane) of the chunk. Steady keys are summed in
        registers; a key in motion goes through accumulateKey. */
    template <int Lanes>
    void accumulateKey (int key, float* bus16, float* bus8, float* bus4, float* busIV, float* bass, bool* clickStarted);
    void accumulateKeysVectorised (float* bus16, float* bus8, float* bus4, float* busIV, float* bass,
                                   bool* clickStarted);
    void accumulateKeysSingle (float* bus16, float* bus8, float* bus4, float* busIV, float* bass, bool* clickStarted);

    /** Pitch classes whose tones the active keys read (bit k = pitch class k). */
    unsigned pitchClassesInUse () noexcept;

    /** The contact-click gain for footage drawbars d0 .. d3 and a click amount. */
    static float clickGainFor (float d0, float d1, float d2, float d3, float amount) noexcept
    {
        return ((((0.0f + d0) + d1) + d2) + d3) * amount * 0.005f;
    }

    /** The contact-click gain of the current controls. */
    float clickGain () const noexcept
    {
        return clickGainFor (drawbar[0], drawbar[1], drawbar[2], drawbar[3], clickAmount);
    }

    /** The gain of the tone bleed for a hum level: a quarter of it. */
    static float toneLeakLevelFor (float hum) noexcept { return hum * 0.25f; }
    float toneLeakLevel () const noexcept { return toneLeakLevelFor (humLevel); }

    /** Index of tone t in `tone` and in a row of the interleaved tables. */
    static constexpr int toneSlot (int t) noexcept { return t == 84 ? 7 : (t % 12) * slotsPerPitchClass + t / 12; }

    /** Sample `index` (0 .. length) of tone table t. */
    float toneTableSample (int t, int index) const noexcept
    {
        const int k = t == 84 ? 0 : t % 12;
        const int slot = t == 84 ? 7 : t / 12;
        return toneTables[(std::size_t) (toneTableOffset[k] + index * rowStride + slot)];
    }

    /** The current value of tone t. */
    float toneValue (int t) const noexcept { return toneBlock[toneSlot (t)][lastToneLane]; }

    /** One step of the double-precision noise generator. */
    float noiseStep () noexcept;

    float sampleRate = 44100.0f;
    float tuningHz = 440.0f;
    float rateFactor = 1.0f;
    float noteFrequency[128] = {};
    bool verbose = false;
    std::int32_t toneTableLength[numTones] = {};
    std::vector<float> toneTables;                      // interleaved, see above
    std::int32_t toneTableOffset[numPitchClasses] = {}; // first float of pitch class k in toneTables
    float toneTableLengthAsFloat[numPitchClasses] = {}; // float (L_k)
    std::vector<float> humTable;
    float phase[numPitchClasses] = {};
    RelaxedAtomic<float> phaseIncrement[numPitchClasses] = {}; // controls (tuning trims)
    std::atomic<bool> tuningChanged{true};                     // set after a trim is stored
    alignas (16) float increments[numPitchClasses] = {};       // the trims as the audio thread last copied them
    static constexpr int maxLanes = 8;
    alignas (32) float toneBlock[numToneSlots][maxLanes] = {}; // tone values of the samples of a chunk, slot order
    int lastToneLane = 0;                                      // lane of the most recent sample
    std::int32_t humLength = 0;
    std::int32_t humPosition = 0;
    RelaxedAtomic<float> humLevel = 0.0f; // control (leakage)
    bool keyDown[numKeys] = {};
    std::int32_t mixtureTones[numKeys - numBassKeys][4] = {};
    float keyTravel[numKeys] = {};
    float keyAttackRate[numKeys] = {};
    float keyReleaseRate[numKeys] = {};
    float contactThreshold[numKeys][numContacts] = {};
    float contactLevel[numKeys][numContacts] = {};
    float chunkFootage[numContacts] = {}; // footage drawbars as read for the chunk being rendered
    float contactRamp = 0.0f;
    bool contactClick = false;
    bool releaseClick = false;
    std::int32_t clickPosition = 0;
    std::int32_t clickLength = 0;
    RelaxedAtomic<float> clickAmount = 0.55f; // control
    float releaseClickGain = 0.0f;
    float clickOffset = 0.0f;
    float heldKeys = 0.0f;
    float sagTarget = 1.0f;
    RelaxedAtomic<float> vibratoDepth = 0.015f;                             // control
    RelaxedAtomic<bool> vibratoOn = false;                                  // control
    RelaxedAtomic<float> drawbar[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}; // controls
    RelaxedAtomic<float> pedal = 1.0f;                                      // control
    std::unique_ptr<VibratoLfo> lfo;
    ResonantLowpass sineFilter;
    ResonantLowpass lowCutFilter;
    ResonantLowpass bassFilter;
    ResonantLowpass noiseFilter;
    double noiseState = 19.19191919191919;
    OnePoleSmoother pedalSmoother;
    OnePoleSmoother sagSmoother;

    // Derived bookkeeping for rendering; changes no result.
    std::uint64_t activeKeys = 0;               // bit i: key i must be visited by the key matrix
    std::int32_t keyToneSlots[numKeys][8] = {}; // per treble key: 16', 8', 4', four mixture tones
    unsigned keyPitchClasses[numKeys] = {};     // pitch classes a key reads
    std::uint64_t pitchClassKeys = 0;           // activeKeys for which pitchClassMask was computed
    unsigned pitchClassMask = 0;
};

inline void OrganEngine::noteOn (int midiNote)
{
    pimpl->noteOn (midiNote);
}
inline void OrganEngine::noteOff (int midiNote, int velocity)
{
    pimpl->noteOff (midiNote, velocity);
}
inline void OrganEngine::reset ()
{
    pimpl->reset ();
}
inline float OrganEngine::renderSample ()
{
    return pimpl->renderSample ();
}
inline void OrganEngine::renderBlock (float* output, int numSamples)
{
    pimpl->renderBlock (output, numSamples);
}
