#pragma once

#include <juce_core/juce_core.h>

#include "core/ParameterSpec.h"

/** One program of the bank, as read from a Program element of the bank file. */
struct Program
{
    int id = 0;
    juce::String name;
    juce::String description;
    bool favorite = false;
    int programChange = -1; ///< a MIDI program number, -1 for none; kept, not acted on

    /** One entry per Parameter child in document order. Only id, name,
        defaultValue (the stored normalised value) and valueString carry data. */
    juce::Array<ParameterSpec> parameters;

    /** Reads a Program element: "ID", "Name", "Description", "Favorite" and
        "ProgramChange" (missing numbers read as 0, a missing flag as false), and
        every child whose tag is exactly "Parameter" ("ID", "Name", "Value" narrowed
        to single precision, "ValueString"); other children are skipped. */
    static Program fromXml (const juce::XmlElement& programElement);
};
