/*
 * Drives OrganSynth only through setParameter and reads the result straight from the engine's
 * Pimpl, so each test pins how a normalised control value lands in an engine field. A
 * parameterised table covers every engine id. Separate tests check four more things: foreign or
 * misspelt ids are refused with no side effect, the click gain combines drawbars and click amount,
 * a fresh synth already holds what the setters give at 0.5, and changing controls leaves a held
 * key down.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/OrganSynth.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using Pimpl = OrganEngine::Pimpl;

// One row of the mapping table: the id and value passed to setParameter, a reader that pulls the
// resulting number out of the engine state, and the expected number with its allowed error, where
// 0 demands an exact float match.
struct ControlCase
{
    const char* id;
    float x;
    std::function<float (const Pimpl&)> field;
    float expected;
    float tolerance;
};

// Lets gtest name a failing row by its id and value; the std::function member has no printable
// form.
void PrintTo (const ControlCase& c, std::ostream* os)
{
    *os << c.id << " = " << c.x;
}

// Turns the LFO's per-sample phase step back into cycles per second by multiplying by the sample
// rate and dividing by 2π, so the rate rows can be stated in Hz.
float vibratoHz (const Pimpl& p)
{
    return p.lfo->increment * p.sampleRate / 6.2831855f;
}

class OrganSynthControls : public ::testing::TestWithParam<ControlCase>
{
};

TEST_P (OrganSynthControls, SetTheEngineField)
{
    const auto& c = GetParam ();
    // Each row gets a new synth at 48 kHz, so every case starts from construction values and rows
    // cannot affect each other.
    OrganSynth synth (48000.0f, 440.0f);
    EXPECT_TRUE (synth.setParameter (c.id, c.x));
    EXPECT_NEAR (c.field (synth.getEngine ().getPimpl ()), c.expected, c.tolerance) << c.id << " = " << c.x;
}

// The rows pin these maps. Tuning gives 0.95 + 0.1·x (0.25 → 0.975), yet 0.481 and 0.519 land
// exactly on 1.0 while 0.48 and 0.52 still give 0.998 and 1.002. Vibrato rate is 5 + 2.8·x Hz,
// depth 0.005 + 0.02·x, and click amount 0.1 + 0.9·x. Full leakage gives hum 0.015 and a tone leak
// of a quarter of that. btn_VIB reads 0.5 as on and 0 as off.
INSTANTIATE_TEST_SUITE_P (
    Table, OrganSynthControls,
    ::testing::Values (
        ControlCase{"sld_Pedal", 0.3f, [] (const Pimpl& p) { return p.pedal; }, 0.3f, 0.0f},
        ControlCase{"sld_DB_16", 0.1f, [] (const Pimpl& p) { return p.drawbar[0]; }, 0.1f, 0.0f},
        ControlCase{"sld_DB_8", 0.2f, [] (const Pimpl& p) { return p.drawbar[1]; }, 0.2f, 0.0f},
        ControlCase{"sld_DB_4", 0.3f, [] (const Pimpl& p) { return p.drawbar[2]; }, 0.3f, 0.0f},
        ControlCase{"sld_DB_IV", 0.4f, [] (const Pimpl& p) { return p.drawbar[3]; }, 0.4f, 0.0f},
        ControlCase{"sld_DB_s", 0.6f, [] (const Pimpl& p) { return p.drawbar[4]; }, 0.6f, 0.0f},
        ControlCase{"sld_DB_m", 0.7f, [] (const Pimpl& p) { return p.drawbar[5]; }, 0.7f, 0.0f},
        ControlCase{"btn_VIB", 0.5f, [] (const Pimpl& p) { return p.vibratoOn ? 1.0f : 0.0f; }, 1.0f, 0.0f},
        ControlCase{"btn_VIB", 0.0f, [] (const Pimpl& p) { return p.vibratoOn ? 1.0f : 0.0f; }, 0.0f, 0.0f},
        ControlCase{"sld_TuneC", 0.0f, [] (const Pimpl& p) { return p.phaseIncrement[0]; }, 0.95f, 1e-7f},
        ControlCase{"sld_TuneCs", 1.0f, [] (const Pimpl& p) { return p.phaseIncrement[1]; }, 1.05f, 1e-7f},
        ControlCase{"sld_TuneD", 0.48f, [] (const Pimpl& p) { return p.phaseIncrement[2]; }, 0.998f, 1e-6f},
        ControlCase{"sld_TuneDs", 0.52f, [] (const Pimpl& p) { return p.phaseIncrement[3]; }, 1.002f, 1e-6f},
        ControlCase{"sld_TuneE", 0.5f, [] (const Pimpl& p) { return p.phaseIncrement[4]; }, 1.0f, 0.0f},
        ControlCase{"sld_TuneE", 0.0f, [] (const Pimpl& p) { return p.phaseIncrement[4]; }, 0.95f, 1e-7f},
        ControlCase{"sld_TuneE", 1.0f, [] (const Pimpl& p) { return p.phaseIncrement[4]; }, 1.05f, 1e-7f},
        ControlCase{"sld_TuneF", 0.481f, [] (const Pimpl& p) { return p.phaseIncrement[5]; }, 1.0f, 0.0f},
        ControlCase{"sld_TuneFs", 0.519f, [] (const Pimpl& p) { return p.phaseIncrement[6]; }, 1.0f, 0.0f},
        ControlCase{"sld_TuneG", 0.25f, [] (const Pimpl& p) { return p.phaseIncrement[7]; }, 0.975f, 1e-6f},
        ControlCase{"sld_TuneGs", 0.75f, [] (const Pimpl& p) { return p.phaseIncrement[8]; }, 1.025f, 1e-6f},
        ControlCase{"sld_TuneA", 0.0f, [] (const Pimpl& p) { return p.phaseIncrement[9]; }, 0.95f, 1e-7f},
        ControlCase{"sld_TuneAs", 0.0f, [] (const Pimpl& p) { return p.phaseIncrement[10]; }, 0.95f, 1e-7f},
        ControlCase{"sld_TuneB", 1.0f, [] (const Pimpl& p) { return p.phaseIncrement[11]; }, 1.05f, 1e-7f},
        ControlCase{"sld_VibRate", 0.0f, vibratoHz, 5.0f, 1e-4f},
        ControlCase{"sld_VibRate", 0.5f, vibratoHz, 6.4f, 1e-4f},
        ControlCase{"sld_VibRate", 1.0f, vibratoHz, 7.8f, 1e-4f},
        ControlCase{"sld_VibDepth", 0.0f, [] (const Pimpl& p) { return p.vibratoDepth; }, 0.005f, 1e-8f},
        ControlCase{"sld_VibDepth", 1.0f, [] (const Pimpl& p) { return p.vibratoDepth; }, 0.025f, 1e-8f},
        ControlCase{"sld_Leakage", 1.0f, [] (const Pimpl& p) { return p.humLevel; }, 0.015f, 1e-9f},
        ControlCase{"sld_Leakage", 1.0f, [] (const Pimpl& p) { return p.toneLeakLevel (); }, 0.00375f, 1e-9f},
        ControlCase{"sld_Leakage", 0.0f, [] (const Pimpl& p) { return p.humLevel; }, 0.0f, 0.0f},
        ControlCase{"sld_KeyClick", 0.0f, [] (const Pimpl& p) { return p.clickAmount; }, 0.1f, 1e-7f},
        ControlCase{"sld_KeyClick", 1.0f, [] (const Pimpl& p) { return p.clickAmount; }, 1.0f, 1e-7f},
        ControlCase{"sld_KeyClick", 1.0f, [] (const Pimpl& p) { return p.clickGain (); }, 0.01f, 1e-8f}));

/** The engine's controls, to see that an id changed none of them. */
std::vector<float> controls (const Pimpl& p)
{
    // Flattens every control setParameter can reach, plus the derived leak level and click gain,
    // into one vector so a single equality shows whether anything moved.
    std::vector<float> v{p.pedal,    p.vibratoOn ? 1.0f : 0.0f, p.lfo->increment, p.vibratoDepth,
                         p.humLevel, p.toneLeakLevel (),        p.clickAmount,    p.clickGain ()};
    v.insert (v.end (), p.drawbar, p.drawbar + 6);
    v.insert (v.end (), p.phaseIncrement, p.phaseIncrement + 12);
    return v;
}

TEST (OrganSynth, IdsThatAreNotEngineControlsChangeNothing)
{
    OrganSynth synth (44100.0f, 440.0f);
    const auto before = controls (synth.getEngine ().getPimpl ());

    // Ids of other stages plus near-misses in case, trailing space and emptiness: matching is
    // exact, so each must be refused and leave the whole control vector as it was.
    for (const char* id : {"sld_Volume", "sld_DelayLevel", "sld_ReverbSize", "SLD_PEDAL", "sld_pedal", "sld_DB_16 ",
                           "sld_tuneE", "btn_vib", "", "unknown"})
    {
        EXPECT_FALSE (synth.setParameter (id, 0.123f)) << id;
        EXPECT_EQ (controls (synth.getEngine ().getPimpl ()), before) << id;
    }
}

TEST (OrganSynth, ClickGainFollowsTheFootageDrawbarsAndTheClickAmount)
{
    OrganSynth synth (44100.0f, 440.0f);
    const auto& p = synth.getEngine ().getPimpl ();

    // With all four footage drawbars at zero the click gain must be exactly 0.
    for (const char* id : {"sld_DB_16", "sld_DB_8", "sld_DB_4", "sld_DB_IV"})
        synth.setParameter (id, 0.0f);

    EXPECT_EQ (p.clickGain (), 0.0f);

    // Click level 0 still means a click amount of 0.1, so one footage drawbar at full gives 1.0 ×
    // 0.1 × 0.005 = 0.0005. The same factor fits the table row where four drawbars at 0.5 (sum 2)
    // and amount 1.0 give 0.01.
    synth.setParameter ("sld_KeyClick", 0.0f);
    synth.setParameter ("sld_DB_8", 1.0f);
    EXPECT_NEAR (p.clickGain (), 1.0f * 0.1f * 0.005f, 1e-10f); // clicks never vanish while a footage is up

    // The sine and master drawbars do not enter it.
    const float gain = p.clickGain ();
    synth.setParameter ("sld_DB_s", 1.0f);
    synth.setParameter ("sld_DB_m", 0.0f);
    // Compared exactly, so even a rounding change caused by those two drawbars would fail.
    EXPECT_EQ (p.clickGain (), gain);
}

TEST (OrganSynth, ConstructionValuesEqualTheSettersAtOneHalf)
{
    OrganSynth fresh (48000.0f, 440.0f), set (48000.0f, 440.0f);

    // Pedal, vibrato switch and leakage are not set here, so they are compared at their
    // construction values in both synths.
    for (const char* id : {"sld_DB_16", "sld_DB_8", "sld_DB_4", "sld_DB_IV", "sld_DB_s", "sld_DB_m", "sld_TuneC",
                           "sld_TuneB", "sld_VibRate", "sld_VibDepth", "sld_KeyClick"})
        set.setParameter (id, 0.5f);

    EXPECT_EQ (controls (fresh.getEngine ().getPimpl ()), controls (set.getEngine ().getPimpl ()));
}

TEST (OrganSynth, AControlChangeKeepsHeldKeysSounding)
{
    OrganSynth synth (44100.0f, 440.0f);
    auto& engine = synth.getEngine ();
    // Note 60 shows up at index 24 of the engine's key arrays.
    engine.noteOn (60);

    // A thousand samples let the key's travel reach its end before any control moves.
    for (int i = 0; i < 1000; ++i)
        engine.renderSample ();

    synth.setParameter ("sld_DB_m", 1.0f);
    synth.setParameter ("sld_TuneC", 0.0f);
    // A drawbar and a tuning change must neither release the key nor reset its travel.
    EXPECT_TRUE (engine.getPimpl ().keyDown[24]);
    EXPECT_GE (engine.getPimpl ().keyTravel[24], 1.0f);
}
} // namespace
