/*
 * Defines the table of 33 parameters and looks rows up by id. A row's position is its parameter
 * index in the processor, and every row spans 0 to 1, so both conversions return their input for
 * any id of the table and for unknown ids alike.
 */
#include "ParameterSpec.h"

namespace
{
ParameterSpec row (const char* id, const char* name, float defaultValue, int midiCC)
{
    // Every row gets range 0..1, the reserved fields 0, 0 and 127 and no value text; a midiCC of
    // -1 means no controller drives the row.
    return { id, juce::String::fromUTF8 (name), defaultValue, 0.0f, 1.0f, midiCC, 0, 0, 127, {} };
}
} // namespace

// Order matters: sld_Volume is index 0 and sld_ReverbSize index 32, and the processor creates its
// parameters in this order.
const std::array<ParameterSpec, kNumParameters> kParameterSpecs {
    row ("sld_Volume", "Volume", 0.8f, 7),
    row ("sld_Pedal", "Volume Pedal", 1.0f, 11),
    row ("sld_DB_16", "Drawbar 16'", 0.8f, 12),
    row ("sld_DB_8", "Drawbar 8'", 1.0f, 13),
    row ("sld_DB_4", "Drawbar 4'", 1.0f, 14),
    row ("sld_DB_IV", "Drawbar IV", 0.8f, 15),
    row ("sld_DB_s", "Drawbar Sine", 1.0f, 16),
    row ("sld_DB_m", "Drawbar Master", 0.5f, 17),
    row ("btn_VIB", "Vibrato On/Off", 0.0f, 31),
    row ("sld_TuneC", "Tune C", 0.5f, -1),
    row ("sld_TuneCs", "Tune C#", 0.5f, -1),
    row ("sld_TuneD", "Tune D", 0.5f, -1),
    row ("sld_TuneDs", "Tune D#", 0.5f, -1),
    row ("sld_TuneE", "Tune E", 0.5f, -1),
    row ("sld_TuneF", "Tune F", 0.5f, -1),
    row ("sld_TuneFs", "Tune F#", 0.5f, -1),
    row ("sld_TuneG", "Tune G", 0.5f, -1),
    row ("sld_TuneGs", "Tune G#", 0.5f, -1),
    row ("sld_TuneA", "Tune A", 0.5f, -1),
    row ("sld_TuneAs", "Tune A#", 0.5f, -1),
    row ("sld_TuneB", "Tune B", 0.5f, -1),
    row ("sld_VibRate", "Adjust Vibrato Rate", 0.5f, -1),
    row ("sld_VibDepth", "Adjust Vibrato Depth", 0.5f, -1),
    row ("sld_Leakage", "Leakage Level", 0.0f, -1),
    row ("sld_KeyClick", "Key Click Level", 0.5f, -1),
    row ("sld_DelayLevel", "Delay Level", 0.0f, 93),
    row ("sld_DelayTime", "Delay Time", 0.6f, 40),
    row ("sld_DelayFeedback", "Delay Feedback", 0.4f, 41),
    row ("sld_DelaySpread", "Delay Spread", 1.0f, 42),
    row ("sld_ReverbLevel", "Reverb Level", 0.3f, 91),
    row ("sld_ReverbDecay", "Reverb Decay", 0.5f, 43),
    row ("sld_ReverbDamp", "Reverb Damping", 0.5f, 44),
    row ("sld_ReverbSize", "Reverb Size", 0.5f, 45),
};

int findParameterIndex (const juce::String& id)
{
    // A linear search of up to 33 string compares; with a duplicated id the first row wins.
    for (int i = 0; i < kNumParameters; ++i)
        if (kParameterSpecs[(size_t) i].id == id)
            return i;

    return -1;
}

namespace
{
// Every caller passes an id of the table; an unknown id is treated as a 0..1 row.
const ParameterSpec* findSpec (const juce::String& id)
{
    const int index = findParameterIndex (id);
    return index >= 0 ? &kParameterSpecs[(size_t) index] : nullptr;
}
} // namespace

float parameterValueFromNormalised (const juce::String& id, float x)
{
    const auto* spec = findSpec (id);
    const float minValue = spec != nullptr ? spec->minValue : 0.0f;
    const float maxValue = spec != nullptr ? spec->maxValue : 1.0f;
    // For example x = 0.25 on a 0..1 row gives 0 + 1 * 0.25 = 0.25.
    return minValue + (maxValue - minValue) * x;
}

float parameterValueToNormalised (const juce::String& id, float x)
{
    const auto* spec = findSpec (id);
    const float minValue = spec != nullptr ? spec->minValue : 0.0f;
    const float maxValue = spec != nullptr ? spec->maxValue : 1.0f;
    // The divisor is maxValue - minValue, which is 1 for every row of the table, so x comes back
    // as is.
    return (x - minValue) / (maxValue - minValue);
}
