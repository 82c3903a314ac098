/*
 * Turns the instrument's parameter ids into calls on one owned organ engine. The processor offers
 * every changed parameter here first, and a false return sends the id on to the output stage,
 * delay or reverb.
 */
#include "core/OrganSynth.h"

// The engine is built once here and lives as long as this object; a new sample rate or tuning
// replaces the whole object, not only the engine.
OrganSynth::OrganSynth (float sampleRate, float tuningHz)
    : engine (std::make_unique<OrganEngine> (sampleRate, tuningHz))
{
}

OrganSynth::~OrganSynth () = default;

bool OrganSynth::setParameter (const juce::String& id, float value)
{
    auto& e = *engine;

    // Ids are tried in order with exact, case-sensitive matches. The twelve tune ids map C to 0 up
    // to B to 11, and the vibrato button counts as on for any value above 0.
    if (id == "sld_Pedal")
        e.setPedal (value);
    else if (id == "sld_DB_16")
        e.setDrawbar16 (value);
    else if (id == "sld_DB_8")
        e.setDrawbar8 (value);
    else if (id == "sld_DB_4")
        e.setDrawbar4 (value);
    else if (id == "sld_DB_IV")
        e.setDrawbarIV (value);
    else if (id == "sld_DB_s")
        e.setDrawbarSine (value);
    else if (id == "sld_DB_m")
        e.setDrawbarMaster (value);
    else if (id == "btn_VIB")
        e.setVibratoOn (value > 0.0f);
    else if (id == "sld_TuneC")
        e.setNoteTune (0, value);
    else if (id == "sld_TuneCs")
        e.setNoteTune (1, value);
    else if (id == "sld_TuneD")
        e.setNoteTune (2, value);
    else if (id == "sld_TuneDs")
        e.setNoteTune (3, value);
    else if (id == "sld_TuneE")
        e.setNoteTune (4, value);
    else if (id == "sld_TuneF")
        e.setNoteTune (5, value);
    else if (id == "sld_TuneFs")
        e.setNoteTune (6, value);
    else if (id == "sld_TuneG")
        e.setNoteTune (7, value);
    else if (id == "sld_TuneGs")
        e.setNoteTune (8, value);
    else if (id == "sld_TuneA")
        e.setNoteTune (9, value);
    else if (id == "sld_TuneAs")
        e.setNoteTune (10, value);
    else if (id == "sld_TuneB")
        e.setNoteTune (11, value);
    else if (id == "sld_VibRate")
        e.setVibratoRate (value);
    else if (id == "sld_VibDepth")
        e.setVibratoDepth (value);
    else if (id == "sld_Leakage")
        e.setLeakage (value);
    else if (id == "sld_KeyClick")
        e.setKeyClick (value);
    else
        return false;

    return true;
}
