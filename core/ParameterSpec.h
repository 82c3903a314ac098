#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** One row of the instrument's parameter table; also one parameter entry of a
    stored program, where defaultValue holds the stored normalised value. */
struct ParameterSpec
{
    juce::String id;
    juce::String name;
    float defaultValue = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    int midiCC = -1;
    int reserved1 = 0;
    int reserved2 = 0;
    int reserved3 = 127;
    juce::String valueString;
};

constexpr int kNumParameters = 33;

/** The 33 parameters; a row's index is the parameter's index everywhere. */
extern const std::array<ParameterSpec, kNumParameters> kParameterSpecs;

/** Index of the first row whose id equals the given id exactly, or -1. */
int findParameterIndex (const juce::String& id);

/** minValue + (maxValue - minValue) * x of the row with this id. */
float parameterValueFromNormalised (const juce::String& id, float x);

/** (x - minValue) / (maxValue - minValue) of the row with this id. */
float parameterValueToNormalised (const juce::String& id, float x);
