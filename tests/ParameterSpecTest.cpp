/*
 * Pins the parameter table against a literal copy: order, ids, names, defaults, MIDI controller
 * numbers and the fixed fields. It then checks id lookup and the value conversions.
 * findParameterIndex returns the row position, so reordering either list breaks these tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/ParameterSpec.h"

namespace
{
// One expected row; midiCC -1 marks a parameter with no controller.
struct ExpectedRow
{
    const char* id;
    const char* name;
    float defaultValue;
    int midiCC;
};

// The published parameter table, row by row.
const ExpectedRow kExpected[] = {
    { "sld_Volume", "Volume", 0.8f, 7 },
    { "sld_Pedal", "Volume Pedal", 1.0f, 11 },
    { "sld_DB_16", "Drawbar 16'", 0.8f, 12 },
    { "sld_DB_8", "Drawbar 8'", 1.0f, 13 },
    { "sld_DB_4", "Drawbar 4'", 1.0f, 14 },
    { "sld_DB_IV", "Drawbar IV", 0.8f, 15 },
    { "sld_DB_s", "Drawbar Sine", 1.0f, 16 },
    { "sld_DB_m", "Drawbar Master", 0.5f, 17 },
    { "btn_VIB", "Vibrato On/Off", 0.0f, 31 },
    { "sld_TuneC", "Tune C", 0.5f, -1 },
    { "sld_TuneCs", "Tune C#", 0.5f, -1 },
    { "sld_TuneD", "Tune D", 0.5f, -1 },
    { "sld_TuneDs", "Tune D#", 0.5f, -1 },
    { "sld_TuneE", "Tune E", 0.5f, -1 },
    { "sld_TuneF", "Tune F", 0.5f, -1 },
    { "sld_TuneFs", "Tune F#", 0.5f, -1 },
    { "sld_TuneG", "Tune G", 0.5f, -1 },
    { "sld_TuneGs", "Tune G#", 0.5f, -1 },
    { "sld_TuneA", "Tune A", 0.5f, -1 },
    { "sld_TuneAs", "Tune A#", 0.5f, -1 },
    { "sld_TuneB", "Tune B", 0.5f, -1 },
    { "sld_VibRate", "Adjust Vibrato Rate", 0.5f, -1 },
    { "sld_VibDepth", "Adjust Vibrato Depth", 0.5f, -1 },
    { "sld_Leakage", "Leakage Level", 0.0f, -1 },
    { "sld_KeyClick", "Key Click Level", 0.5f, -1 },
    { "sld_DelayLevel", "Delay Level", 0.0f, 93 },
    { "sld_DelayTime", "Delay Time", 0.6f, 40 },
    { "sld_DelayFeedback", "Delay Feedback", 0.4f, 41 },
    { "sld_DelaySpread", "Delay Spread", 1.0f, 42 },
    { "sld_ReverbLevel", "Reverb Level", 0.3f, 91 },
    { "sld_ReverbDecay", "Reverb Decay", 0.5f, 43 },
    { "sld_ReverbDamp", "Reverb Damping", 0.5f, 44 },
    { "sld_ReverbSize", "Reverb Size", 0.5f, 45 },
};
} // namespace

TEST (ParameterTable, RowsMatchThePublishedTable)
{
    // Fails at compile time if the expected list and the table differ in length (33 rows).
    static_assert (sizeof (kExpected) / sizeof (kExpected[0]) == kNumParameters);

    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = kParameterSpecs[(size_t) i];
        EXPECT_EQ (row.id, juce::String (kExpected[i].id));
        EXPECT_EQ (row.name, juce::String (kExpected[i].name));
        EXPECT_EQ (row.defaultValue, kExpected[i].defaultValue);
        // Every row spans 0 to 1, with reserved fields 0, 0 and 127 and an empty value string.
        EXPECT_EQ (row.minValue, 0.0f);
        EXPECT_EQ (row.maxValue, 1.0f);
        EXPECT_EQ (row.midiCC, kExpected[i].midiCC);
        EXPECT_EQ (row.reserved1, 0);
        EXPECT_EQ (row.reserved2, 0);
        EXPECT_EQ (row.reserved3, 127);
        EXPECT_TRUE (row.valueString.isEmpty());
    }
}

TEST (ParameterTable, ControllerNumbersAreUniqueAndAvoidModWheelAndSustain)
{
    std::set<int> seen;
    for (const auto& row : kParameterSpecs)
    {
        // Rows without a controller are skipped; the rest must be distinct and must leave
        // controllers 1 (mod wheel) and 64 (sustain) free.
        if (row.midiCC < 0)
            continue;
        EXPECT_TRUE (seen.insert (row.midiCC).second) << row.midiCC;
        EXPECT_NE (row.midiCC, 1);
        EXPECT_NE (row.midiCC, 64);
    }
}

TEST (ParameterTable, FindParameterIndex)
{
    const struct
    {
        const char* id;
        int expected;
    } cases[] = {
        { "sld_Volume", 0 },
        { "sld_ReverbSize", 32 },
        { "btn_VIB", 8 },
        { "SLD_VOLUME", -1 },
        { "", -1 },
        { "btn_OpenMenu", -1 },
        { "sld_Volume ", -1 },
        { "sld_Vol", -1 },
    };

    // Lookup is exact and case-sensitive: a prefix, a trailing space, other case, an empty or
    // unknown id all give -1, and hits give the row index.
    for (const auto& c : cases)
        EXPECT_EQ (findParameterIndex (c.id), c.expected) << c.id;
}

TEST (ParameterTable, ConversionsAreIdentityOverTheShippedRanges)
{
    EXPECT_EQ (parameterValueFromNormalised ("sld_DelayTime", 0.25f), 0.25f);
    EXPECT_EQ (parameterValueToNormalised ("sld_DelayTime", 0.25f), 0.25f);

    // With every range 0 to 1, both conversions return their input unchanged for each row at these
    // points, ends included.
    for (const auto& row : kParameterSpecs)
        for (float x : { 0.0f, 0.001f, 0.5f, 0.8f, 1.0f })
        {
            EXPECT_EQ (parameterValueFromNormalised (row.id, x), x);
            EXPECT_EQ (parameterValueToNormalised (row.id, x), x);
        }
}
