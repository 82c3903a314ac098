#pragma once

#include "core/OrganEngine.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Owns the organ engine and maps the instrument's parameter ids onto its
    controls. */
class OrganSynth
{
public:
    /** Builds a new engine for a sample rate and a tuning (frequency of A4 in Hz). */
    OrganSynth (float sampleRate, float tuningHz);
    ~OrganSynth ();

    OrganSynth (const OrganSynth&) = delete;
    OrganSynth& operator= (const OrganSynth&) = delete;

    /** Applies a parameter's normalised value (0 .. 1) to the engine when the id
        names one of its controls (exact, case-sensitive); any other id changes
        nothing. Returns true when the id was an engine control. */
    bool setParameter (const juce::String& id, float value);

    OrganEngine& getEngine () noexcept { return *engine; }
    const OrganEngine& getEngine () const noexcept { return *engine; }

private:
    std::unique_ptr<OrganEngine> engine;
};
