/*
 * Checks the key handling of OrganEngine by reading its Pimpl state directly. It covers what
 * noteOn and noteOff draw from the engine's random generator and in which order, and how held keys
 * set the sag target. It also covers how contacts close and keys travel sample by sample, and how
 * reset, vibrato and leakage move their positions. Tests that predict random values run on a fresh
 * thread and replay the generator with Draws. Each such expectation therefore depends on the exact
 * number and order of draws made before it, and adding or moving a draw in the engine shifts every
 * later value.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/OrganEngine.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

namespace
{
using Pimpl = OrganEngine::Pimpl;

/** The engine's random draws, from their definition; a fresh thread starts at 1. */
struct Draws
{
    // Starts at 1 to match the engine's generator on a thread that has not drawn yet.
    std::uint32_t state = 1;

    float next ()
    {
        // A linear congruential step. The unsigned product wraps modulo 2^32, which is defined
        // behaviour. From state 1 the first step gives 2745024.
        state = state * 214013u + 2531011u;
        // Keeps 15 bits of the upper half and scales by about 1/32768, so results lie in [0, 1).
        // For the first step, 2745024 >> 16 is 41, the value the first test checks.
        return (float) ((state >> 16) & 0x7FFFu) * 3.051757e-5f;
    }
};

/** Runs f on a new thread, whose random generator has not drawn yet. */
void onFreshThread (const std::function<void ()>& f)
{
    // join blocks until f returns, so every expectation inside f runs before the test ends.
    std::thread (f).join ();
}

// Renders and discards samples, only to advance the engine's state.
void render (OrganEngine& e, int samples)
{
    for (int i = 0; i < samples; ++i)
        e.renderSample ();
}

TEST (OrganEngineKeys, NoteOnAndNoteOffDrawInTheirOrder)
{
    onFreshThread (
        []
        {
            OrganEngine engine (44100.0f, 440.0f);
            auto& p = engine.getPimpl ();
            Draws d;

            // Note 60 is key index 24, since the manual starts at note 36. The note-on draws in
            // this order: four contact thresholds, then click offset, click length and attack
            // rate.
            engine.noteOn (60);
            const int i = 24;

            for (int c = 0; c < 4; ++c)
                EXPECT_EQ (p.contactThreshold[i][c], d.next ()) << "contact " << c;

            EXPECT_EQ (p.contactThreshold[i][0], 41.0f * 3.051757e-5f); // the generator's first value
            // The offset lies in [-0.05, 0.05) and the length is a whole number of samples from 20
            // to 79.
            EXPECT_EQ (p.clickOffset, (d.next () - 0.5f) * 0.1f);
            EXPECT_EQ (p.clickLength, (int) (d.next () * 60.0f + 20.0f));
            // A draw d gives a travel step of (100 + 120 d) / rate per sample. At 44100 Hz, d = 0
            // takes 441 samples to full travel and d near 1 takes about 200.
            EXPECT_EQ (p.keyAttackRate[i], (1.0f / 44100.0f) * (d.next () * 120.0f + 100.0f));
            EXPECT_TRUE (p.keyDown[i]);
            EXPECT_EQ (p.heldKeys, 1.0f);
            // The sag target drops by 0.02 for each held key.
            EXPECT_EQ (p.sagTarget, 1.0f - 0.02f);
            EXPECT_EQ (p.keyTravel[i], 0.0f);

            // The expectations after the note-off continue the same Draws sequence, so these five
            // samples must draw nothing.
            render (engine, 5);
            engine.noteOff (60, 100);
            // The release click gain is the velocity scaled by about 1/127, times the click gain.
            // Velocity 100 gives about 0.787 of it.
            EXPECT_EQ (p.releaseClickGain, (100.0f * 0.007874016f) * p.clickGain ());
            EXPECT_EQ (p.clickPosition, 0);
            // The note-off draws a new click length, then a release rate of (120 + 60 d) / rate.
            // That is between about 245 and 367 samples to travel back from 1.
            EXPECT_EQ (p.clickLength, (int) (d.next () * 60.0f + 20.0f));
            EXPECT_EQ (p.keyReleaseRate[i], (1.0f / 44100.0f) * (d.next () * 60.0f + 120.0f));
            EXPECT_TRUE (p.releaseClick);
            EXPECT_FALSE (p.keyDown[i]);
            EXPECT_EQ (p.heldKeys, 0.0f);
            EXPECT_EQ (p.sagTarget, 1.0f);
        });
}

TEST (OrganEngineKeys, NotesOutsideTheManualAndKeysNotDownDrawNothingAndChangeNothing)
{
    onFreshThread (
        []
        {
            OrganEngine engine (48000.0f, 440.0f);
            auto& p = engine.getPimpl ();

            // Notes below 36 or above 96, and negative notes, fall outside the 61 keys and must
            // neither draw nor change state.
            for (int note : {0, 35, 97, 127, -5})
            {
                engine.noteOn (note);
                engine.noteOff (note, 64);
            }

            // A note-off of a key that is up must start no release click and leave its gain at 0.
            engine.noteOff (60, 64); // not down
            EXPECT_EQ (p.heldKeys, 0.0f);
            EXPECT_FALSE (p.releaseClick);
            EXPECT_EQ (p.releaseClickGain, 0.0f);

            engine.noteOn (36);
            // Draws starts here because nothing before it may have drawn, so the first in-manual
            // note-on gets the generator's first value.
            Draws d;
            EXPECT_EQ (p.contactThreshold[0][0], d.next ()); // still the first draw
            EXPECT_TRUE (p.keyDown[0]);
        });
}

// Expected heldKeys and sagTarget after a run of note-ons followed by note-offs.
struct HeldCase
{
    int noteOns;  // note-ons, cycling through the 61 keys
    int noteOffs; // note-offs of the first keys
    float heldKeys;
    float sagTarget;
};

void PrintTo (const HeldCase& c, std::ostream* os)
{
    *os << c.noteOns << " on, " << c.noteOffs << " off";
}

class OrganEngineHeldKeys : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P (OrganEngineHeldKeys, CountAndSag)
{
    const auto& c = GetParam ();
    OrganEngine engine (44100.0f, 440.0f);

    // Note-ons beyond the 61st wrap back to key 36 and press keys that are already held.
    for (int n = 0; n < c.noteOns; ++n)
        engine.noteOn (36 + n % 61);

    // The cases use at most 61 note-offs, so these release distinct keys from 36 upward.
    for (int n = 0; n < c.noteOffs; ++n)
        engine.noteOff (36 + n, 64);

    EXPECT_EQ (engine.getPimpl ().heldKeys, c.heldKeys);
    EXPECT_NEAR (engine.getPimpl ().sagTarget, c.sagTarget, 1e-7f);
}

// The cases imply these rules. Each in-manual note-on counts, even for a key already down, but the
// count stops at 61: 70 on gives 61, and 62 on with 1 off gives 60. A note-off counts only for a
// key that is down. The sag target is 1 minus 0.02 per key, held at 0.6 from 20 keys up.
INSTANTIATE_TEST_SUITE_P (Cases, OrganEngineHeldKeys,
                          ::testing::Values (HeldCase{1, 0, 1.0f, 0.98f}, HeldCase{10, 0, 10.0f, 0.8f},
                                             HeldCase{20, 0, 20.0f, 0.6f}, HeldCase{30, 0, 30.0f, 0.6f},
                                             HeldCase{70, 0, 61.0f, 0.6f}, HeldCase{61, 61, 0.0f, 1.0f},
                                             HeldCase{62, 1, 60.0f, 0.6f}));

TEST (OrganEngineKeys, TwoNoteOnsOfOneKeyAndOneNoteOffLeaveOneHeld)
{
    OrganEngine engine (44100.0f, 440.0f);
    engine.noteOn (60);
    engine.noteOn (60);
    engine.noteOff (60, 64);
    engine.noteOff (60, 64); // the key is up now: ignored
    // Two note-ons count 2 and the first note-off brings that to 1. The second note-off finds the
    // key up.
    EXPECT_EQ (engine.getPimpl ().heldKeys, 1.0f);
}

TEST (OrganEngineKeys, ContactsRampByTheContactRampOnceTheirThresholdIsPassed)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();
    engine.noteOn (72);
    const int i = 36;
    float previous[4] = {};

    for (int n = 0; n < 2000; ++n)
    {
        engine.renderSample ();

        for (int c = 0; c < 4; ++c)
        {
            const float level = p.contactLevel[i][c];

            // Only steps taken before a contact reaches 1 are checked. Each must be exactly one
            // contactRamp and may happen only once travel has passed that contact's threshold.
            if (previous[c] < 1.0f && level != previous[c])
            {
                EXPECT_EQ (level, previous[c] + p.contactRamp);
                EXPECT_GT (p.keyTravel[i], p.contactThreshold[i][c]);
            }

            // The last step may overshoot 1 by less than one ramp.
            EXPECT_LE (level, 1.0f + p.contactRamp);
            previous[c] = level;
        }
    }

    // Full travel takes at most 441 samples at 44100 Hz, well within 2000.
    EXPECT_GE (p.keyTravel[i], 1.0f);
}

TEST (OrganEngineKeys, AContactClosesFullyInTwoMilliseconds)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();
    engine.noteOn (72);
    const int i = 36;

    // Every contact closes at the first step of travel, and the key travels slowly.
    for (int c = 0; c < 4; ++c)
        p.contactThreshold[i][c] = 0.0f;

    // At 0.0001 per sample the key covers only 0.0089 of its travel in 89 samples, so it stays
    // mid-travel throughout.
    p.keyAttackRate[i] = 0.0001f;

    // contactRamp at 44100 Hz is 1/88.2. After 88 steps the level is about 0.998, still below 1,
    // and the 89th step takes it to about 1.009.
    for (int n = 0; n < 88; ++n)
        engine.renderSample ();

    for (int c = 0; c < 4; ++c)
        EXPECT_LT (p.contactLevel[i][c], 1.0f);

    engine.renderSample (); // 89 samples = 2.02 ms

    for (int c = 0; c < 4; ++c)
        EXPECT_GE (p.contactLevel[i][c], 1.0f);
}

TEST (OrganEngineKeys, KeyTravelTakesFourAndAHalfToTenMilliseconds)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();

    // Each note-on draws a fresh rate, and 1/rate is the number of samples to full travel. At
    // 44100 Hz that is between 198.45 and 441, checked with 0.1% slack for rounding.
    for (int note = 48; note <= 96; note += 4)
    {
        engine.noteOn (note);
        const float rate = p.keyAttackRate[note - 36];
        EXPECT_GE (1.0f / rate, 0.0045f * 44100.0f * 0.999f);
        EXPECT_LE (1.0f / rate, 0.010f * 44100.0f * 1.001f);
    }
}

TEST (OrganEngineKeys, ContactClicksNeedTheirDrawbar)
{
    struct Case
    {
        float footage;
        bool expectClick;
    };

    // Zero on the four footage drawbars (16, 8, 4, IV) zeroes the click gain and gives no contact
    // click. At 0.5, contacts click during travel.
    for (const Case c : {Case{0.0f, false}, Case{0.5f, true}})
    {
        OrganEngine engine (44100.0f, 440.0f);
        auto& p = engine.getPimpl ();
        engine.setDrawbar16 (c.footage);
        engine.setDrawbar8 (c.footage);
        engine.setDrawbar4 (c.footage);
        engine.setDrawbarIV (c.footage);

        if (! c.expectClick)
        {
            EXPECT_EQ (p.clickGain (), 0.0f);
        }

        engine.noteOn (60);
        bool clicked = false;

        for (int n = 0; n < 1000; ++n)
        {
            engine.renderSample ();
            clicked = clicked || p.contactClick;
        }

        EXPECT_EQ (clicked, c.expectClick) << "footage drawbars at " << c.footage;

        engine.noteOff (60, 127);
        // The release click gain follows the same velocity rule whether or not the click gain is
        // zero.
        EXPECT_EQ (p.releaseClickGain, (127.0f * 0.007874016f) * p.clickGain ());
    }
}

TEST (OrganEngineKeys, VelocityZeroReleaseClickIsSilentButSounds)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();
    engine.noteOn (60);
    render (engine, 10);
    engine.noteOff (60, 0);
    // Velocity 0 still starts the release click, but at zero gain.
    EXPECT_TRUE (p.releaseClick);
    EXPECT_EQ (p.releaseClickGain, 0.0f);
}

TEST (OrganEngineKeys, BassKeyReleaseRestartsTheClickWithoutAReleaseClick)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();
    // One bass key and one treble key, so that a contact click is running when the bass key is let
    // go.
    engine.noteOn (40); // bass
    engine.noteOn (70); // treble
    int guard = 0;

    // Waits until a contact click has run a few samples, so a restart to position 0 can be told
    // apart from no change. guard caps the wait at 2000 samples, and the assert catches a click
    // that never started.
    while (! (p.contactClick && p.clickPosition > 3) && guard++ < 2000)
        engine.renderSample ();

    ASSERT_TRUE (p.contactClick);
    // Releasing the bass key restarts the running click at position 0 instead of starting a
    // release click.
    engine.noteOff (40, 127);
    EXPECT_EQ (p.clickPosition, 0);
    EXPECT_FALSE (p.releaseClick);
}

TEST (OrganEngineKeys, ReleaseBeforeFullTravelFadesFromTheTravelReached)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();
    const int i = 30;
    engine.noteOn (36 + i);
    render (engine, 100); // at most 220 samples reach full travel
    // With a travel step between 100/44100 and 220/44100, 100 samples reach between about 0.227
    // and 0.499 of travel, so the key is mid-travel.
    const float reached = p.keyTravel[i];
    ASSERT_GT (reached, 0.0f);
    ASSERT_LT (reached, 1.0f);

    engine.noteOff (36 + i, 64);
    engine.renderSample ();
    // The first sample after release steps down from the travel reached, not from 1.
    EXPECT_EQ (p.keyTravel[i], reached - p.keyReleaseRate[i]);

    render (engine, 2000);
    // Even at the slowest release rate, 120/44100, full travel takes about 367 samples, so travel
    // must end clamped at exactly 0.
    EXPECT_EQ (p.keyTravel[i], 0.0f);
}

TEST (OrganEngineKeys, ResetSilencesKeysAtOnceButLetsAClickFinish)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();

    // Thirteen keys from 36 to 96, with note 71 among them.
    for (int note = 36; note <= 96; note += 5)
        engine.noteOn (note);

    render (engine, 300);
    engine.noteOff (71, 127);
    ASSERT_TRUE (p.releaseClick);
    const int position = p.clickPosition;

    // reset clears keys, contacts, thresholds, sag and filter state, but leaves the running
    // release click in place.
    engine.reset ();
    EXPECT_EQ (p.heldKeys, 0.0f);
    EXPECT_EQ (p.sagTarget, 1.0f);
    EXPECT_EQ (p.bassFilter.y1, 0.0f);
    EXPECT_EQ (p.lowCutFilter.y2, 0.0f);

    for (int i = 0; i < 61; ++i)
    {
        EXPECT_FALSE (p.keyDown[i]);
        EXPECT_EQ (p.keyTravel[i], 0.0f);

        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ (p.contactLevel[i][c], 0.0f);
            EXPECT_EQ (p.contactThreshold[i][c], 0.0f);
        }
    }

    const int advance = p.contactClick ? 2 : 1; // both kinds of click share the position
    engine.renderSample ();
    EXPECT_TRUE (p.releaseClick);
    // The click carries on after reset from the position where it stood.
    EXPECT_EQ (p.clickPosition, position + advance);

    for (int i = 0; i < 61; ++i)
        EXPECT_EQ (p.keyTravel[i], 0.0f);
}

// Vibrato phase advances only while vibrato is on. Turning it off freezes the phase, and turning
// it on resumes with one increment per sample.
TEST (OrganEngineKeys, VibratoKeepsItsPhaseWhileOff)
{
    OrganEngine engine (48000.0f, 440.0f);
    auto& p = engine.getPimpl ();
    engine.setVibratoOn (true);
    render (engine, 10);
    const float phase = p.lfo->phase;
    EXPECT_GT (phase, 0.0f);

    engine.setVibratoOn (false);
    render (engine, 100);
    EXPECT_EQ (p.lfo->phase, phase);

    engine.setVibratoOn (true);
    engine.renderSample ();
    EXPECT_EQ (p.lfo->phase, phase + p.lfo->increment);
}

TEST (OrganEngineKeys, VibratoPhaseOfTwoPiReadsTheLastTableEntry)
{
    OrganEngine withVibrato (44100.0f, 440.0f), without (44100.0f, 440.0f);
    auto& lfo = *withVibrato.getPimpl ().lfo;
    // This is the float nearest 2 pi, with no increment. Multiplied by tableScale, 81.48733, it
    // gives 512, the table's last index.
    lfo.phase = 6.2831855f;
    lfo.increment = 0.0f;
    EXPECT_EQ (lfo.valueAtPhase (), lfo.sine[512]);

    // sine[512] is 0, so the vibrato offset is 0 and the output is that of an
    // engine without vibrato.
    withVibrato.setVibratoOn (true);

    for (int n = 0; n < 200; ++n)
    {
        const float a = withVibrato.renderSample (), b = without.renderSample ();
        // memcmp compares bit patterns, which is stricter than ==, so even a different sign of
        // zero counts as a mismatch.
        ASSERT_EQ (std::memcmp (&a, &b, sizeof (float)), 0) << n;
    }

    // A phase of 2 pi is not wrapped to 0 while the increment is 0.
    EXPECT_EQ (lfo.phase, 6.2831855f);
}

TEST (OrganEngineKeys, LeakageOffLeavesTheHumStillAndOnStartsAtTheSecondHumSample)
{
    OrganEngine engine (44100.0f, 440.0f);
    auto& p = engine.getPimpl ();
    // With leakage at its default of 0, the hum position stays at 0.
    render (engine, 100);
    EXPECT_EQ (p.humPosition, 0);

    engine.setLeakage (1.0f);
    engine.renderSample ();
    EXPECT_EQ (p.humPosition, 1);
    // The hum table holds humLength samples, 28224 at 44100 Hz (0.64 s), and the position wraps to
    // 0 after the last one.
    render (engine, p.humLength - 1);
    EXPECT_EQ (p.humPosition, 0); // wrapped

    engine.setLeakage (0.0f);
    render (engine, 10);
    EXPECT_EQ (p.humPosition, 0);
}
} // namespace
