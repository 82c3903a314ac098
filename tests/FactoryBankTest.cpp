/*
 * Checks the embedded factory bank byte for byte and value by value against a table of five
 * programs over 33 parameters. buildFactoryTree turns the table into an XmlElement tree in the
 * bank's parameter order, and the resource must equal exactly what JUCE's writeTo produces for
 * that tree as well as resources/FactoryBank.xml. Other tests check the rows against
 * kParameterSpecs, the CR LF layout and line wrapping of the text, and that XmlInputGuard::parse
 * followed by Program::fromXml gives back each id, name and value. Each float value must also
 * print back to the same text.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "core/EmbeddedResources.h"
#include "core/ParameterSpec.h"
#include "core/Program.h"
#include "core/XmlInputGuard.h"

#include <vector>

namespace
{
// row must equal the entry's position in the table, which TableRowsAreTheParameterTable checks.
struct FactoryRow
{
    int row;
    const char* id;
    const char* name;
    // Kept as text because the tests compare the written attribute and the reprinted float against
    // these exact strings.
    const char* values[5]; // the exact "Value" texts of programs 0 to 4
};

// The published factory bank, value texts as printed.
const FactoryRow kFactoryRows[] = {
    { 0, "sld_Volume", "Volume", { "0.800000011920929", "0.800000011920929", "0.800000011920929", "0.6500000357627869", "0.6000000238418579" } },
    { 1, "sld_Pedal", "Volume Pedal", { "1.0", "1.0", "1.0", "1.0", "1.0" } },
    { 2, "sld_DB_16", "Drawbar 16'", { "1.0", "1.0", "1.0", "1.0", "0.9740000367164612" } },
    { 3, "sld_DB_8", "Drawbar 8'", { "1.0", "1.0", "1.0", "0.0", "1.0" } },
    { 4, "sld_DB_4", "Drawbar 4'", { "0.4610000252723694", "0.9720000624656677", "0.9720000624656677", "0.0", "1.0" } },
    { 5, "sld_DB_IV", "Drawbar IV", { "0.4910000264644623", "0.2460000067949295", "0.1170000061392784", "1.0", "1.0" } },
    { 6, "sld_DB_s", "Drawbar Sine", { "1.0", "0.3810000121593475", "0.9950000643730164", "0.0", "1.0" } },
    { 7, "sld_DB_m", "Drawbar Master", { "0.1910000145435333", "1.0", "0.0", "1.0", "1.0" } },
    { 8, "btn_VIB", "Vibrato On/Off", { "1.0", "0.0", "1.0", "1.0", "1.0" } },
    { 9, "sld_TuneC", "Tune C", { "0.5", "0.5080000162124634", "0.5080000162124634", "0.5080000162124634", "0.5" } },
    { 10, "sld_TuneCs", "Tune C#", { "0.5", "0.531000018119812", "0.531000018119812", "0.531000018119812", "0.5" } },
    { 11, "sld_TuneD", "Tune D", { "0.5", "0.4770000278949738", "0.4770000278949738", "0.4770000278949738", "0.5" } },
    { 12, "sld_TuneDs", "Tune D#", { "0.5", "0.4770000278949738", "0.4770000278949738", "0.4770000278949738", "0.5" } },
    { 13, "sld_TuneE", "Tune E", { "0.5", "0.5390000343322754", "0.5390000343322754", "0.5390000343322754", "0.5" } },
    { 14, "sld_TuneF", "Tune F", { "0.5", "0.5390000343322754", "0.5390000343322754", "0.5390000343322754", "0.5" } },
    { 15, "sld_TuneFs", "Tune F#", { "0.5", "0.5230000019073486", "0.5230000019073486", "0.5230000019073486", "0.5" } },
    { 16, "sld_TuneG", "Tune G", { "0.5", "0.5070000290870667", "0.5070000290870667", "0.5070000290870667", "0.5" } },
    { 17, "sld_TuneGs", "Tune G#", { "0.5", "0.5", "0.5", "0.5", "0.5" } },
    { 18, "sld_TuneA", "Tune A", { "0.5", "0.4690000116825104", "0.4690000116825104", "0.4690000116825104", "0.5" } },
    { 19, "sld_TuneAs", "Tune A#", { "0.5", "0.5080000162124634", "0.5080000162124634", "0.5080000162124634", "0.5" } },
    { 20, "sld_TuneB", "Tune B", { "0.5", "0.5230000019073486", "0.5230000019073486", "0.5230000019073486", "0.5" } },
    { 21, "sld_VibRate", "Adjust Vibrato Rate", { "0.5", "0.5", "0.4460000097751617", "0.5940000414848328", "0.5" } },
    { 22, "sld_VibDepth", "Adjust Vibrato Depth", { "0.5", "0.7660000324249268", "0.3830000162124634", "1.0", "0.5" } },
    { 23, "sld_Leakage", "Leakage Level", { "0.0", "0.0", "0.0", "0.0", "0.0" } },
    { 24, "sld_KeyClick", "Key Click Level", { "1.0", "0.5550000071525574", "0.703000009059906", "0.703000009059906", "0.5" } },
    { 25, "sld_DelayLevel", "Delay Level", { "0.5200000405311584", "0.2550000250339508", "0.3150000274181366", "0.8100000619888306", "0.0" } },
    { 26, "sld_DelayTime", "Delay Time", { "0.04500000178813934", "0.64000004529953", "0.09000000357627869", "0.005000000353902578", "0.6000000238418579" } },
    { 27, "sld_DelayFeedback", "Delay Feedback", { "0.0", "0.3350000083446503", "0.1000000014901161", "0.7400000095367432", "0.4000000059604645" } },
    { 28, "sld_DelaySpread", "Delay Spread", { "0.04500000178813934", "0.04500000178813934", "0.04500000178813934", "0.05500000342726707", "1.0" } },
    { 29, "sld_ReverbLevel", "Reverb Level", { "0.4300000071525574", "0.2550000250339508", "0.2550000250339508", "0.3550000190734863", "0.300000011920929" } },
    { 30, "sld_ReverbDecay", "Reverb Decay", { "0.5400000214576721", "0.5400000214576721", "0.5400000214576721", "0.5400000214576721", "0.5" } },
    { 31, "sld_ReverbDamp", "Reverb Damping", { "0.320000022649765", "0.320000022649765", "0.320000022649765", "0.320000022649765", "0.5" } },
    { 32, "sld_ReverbSize", "Reverb Size", { "0.6450000405311584", "0.6450000405311584", "0.6450000405311584", "0.8400000333786011", "0.5" } },
};

const char* const kProgramNames[] = { "Kestrum in the house", "Kestrum fire", "The believer", "Go fuzzy", "Have fun with drawbars!" };

// Gives the order of the Parameter elements inside a program. Program 0 lists rows 0 and 1, then
// rows 8 to 32, then the drawbar rows 2 to 7, so element 27 holds row 2; all other programs list
// rows 0 to 32 in order.
std::vector<int> parameterOrder (int program)
{
    std::vector<int> order;

    if (program == 0)
    {
        order = { 0, 1 };
        for (int r = 8; r <= 32; ++r)
            order.push_back (r);
        for (int r = 2; r <= 7; ++r)
            order.push_back (r);
    }
    else
    {
        for (int r = 0; r <= 32; ++r)
            order.push_back (r);
    }

    return order;
}

/** The factory bank's tree, built from the published table. */
std::unique_ptr<juce::XmlElement> buildFactoryTree()
{
    // Attributes are set in the order they must appear in the written text, which the layout test
    // compares line by line.
    auto root = std::make_unique<juce::XmlElement> ("Kestrum");

    for (int p = 0; p < 5; ++p)
    {
        auto* program = root->createNewChildElement ("Program");
        program->setAttribute ("ID", juce::String (p));
        program->setAttribute ("Name", kProgramNames[p]);
        // Description, Favorite and ProgramChange are the same in every program, matching the
        // checks after Program::fromXml.
        program->setAttribute ("Description", "");
        program->setAttribute ("Favorite", "0");
        program->setAttribute ("ProgramChange", "-1");

        for (auto r : parameterOrder (p))
        {
            auto* parameter = program->createNewChildElement ("Parameter");
            parameter->setAttribute ("ID", kFactoryRows[r].id);
            parameter->setAttribute ("Name", kFactoryRows[r].name);
            // Set as text rather than as a number, so the table string is written unchanged.
            parameter->setAttribute ("Value", kFactoryRows[r].values[p]);
        }
    }

    return root;
}

juce::MemoryBlock embeddedFactoryBank()
{
    int size = 0;
    const auto* data = getEmbeddedResource ("FactoryBank_xml", size);
    // Copies the entry's bytes; a miss gives an empty block, which the tests then catch with their
    // size or parse checks.
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}
} // namespace

TEST (FactoryBank, TableRowsAreTheParameterTable)
{
    // The table must have exactly one row per parameter before rows can be compared by index.
    ASSERT_EQ (std::size (kFactoryRows), (size_t) kNumParameters);

    for (int r = 0; r < kNumParameters; ++r)
    {
        EXPECT_EQ (kFactoryRows[r].row, r);
        EXPECT_EQ (juce::String (kFactoryRows[r].id), kParameterSpecs[(size_t) r].id);
        EXPECT_EQ (juce::String (kFactoryRows[r].name), kParameterSpecs[(size_t) r].name);
    }
}

TEST (FactoryBank, ResourceIsExactlyWhatJuceWritesForTheTree)
{
    juce::MemoryOutputStream written;
    buildFactoryTree()->writeTo (written, juce::XmlElement::TextFormat());

    const auto embedded = embeddedFactoryBank();
    ASSERT_GT (embedded.getSize(), 0u);
    // Comparing whole blocks covers the declaration, line endings and wrapping as well as the
    // values.
    EXPECT_TRUE (embedded == written.getMemoryBlock()) << "embedded " << embedded.getSize() << " bytes, JUCE writes "
                                                       << written.getDataSize();

    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (KESTRUM_SOURCE_DIR).getChildFile ("resources/FactoryBank.xml").loadFileAsData (file));
    // Ties the compiled data to the file in the source tree, so editing one without the other
    // fails here.
    EXPECT_TRUE (file == embedded);
}

TEST (FactoryBank, TextLayout)
{
    const auto embedded = embeddedFactoryBank();
    // The length is passed explicitly so the text stops at the end of the entry.
    const juce::String text (static_cast<const char*> (embedded.getData()), embedded.getSize());

    // The text must begin directly with the XML declaration, so no byte-order mark may come before
    // it.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kestrum>\r\n")) << "no byte-order mark";
    EXPECT_TRUE (text.endsWith ("  </Program>\r\n</Kestrum>\r\n"));
    // Once every CR LF pair is removed, no lone CR or LF may remain.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";

    // The first and the last program wrap "ProgramChange" onto a second line,
    // indented under the first attribute.
    const auto lines = juce::StringArray::fromTokens (text, "\n", "");
    juce::StringArray programLines;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith ("  <Program "))
            programLines.add (lines[i] + (lines[i].contains (">") ? "" : "|" + lines[i + 1]));

    ASSERT_EQ (programLines.size(), 5);
    // Programs 0 and 4 carry the two longest names, and only their lines wrap before
    // ProgramChange.
    EXPECT_EQ (programLines[0], "  <Program ID=\"0\" Name=\"Kestrum in the house\" Description=\"\" Favorite=\"0\"\r|           ProgramChange=\"-1\">\r");
    EXPECT_EQ (programLines[1], "  <Program ID=\"1\" Name=\"Kestrum fire\" Description=\"\" Favorite=\"0\" ProgramChange=\"-1\">\r");
    EXPECT_EQ (programLines[4], "  <Program ID=\"4\" Name=\"Have fun with drawbars!\" Description=\"\" Favorite=\"0\"\r|           ProgramChange=\"-1\">\r");
    EXPECT_TRUE (text.contains ("\r\n    <Parameter ID=\"sld_Volume\" Name=\"Volume\" Value=\"0.800000011920929\"/>\r\n"));
}

TEST (FactoryBank, EveryValueReadsBack)
{
    const auto embedded = embeddedFactoryBank();
    const auto root = XmlInputGuard::parse (juce::String::fromUTF8 (static_cast<const char*> (embedded.getData()), (int) embedded.getSize()));
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 5);

    for (int p = 0; p < 5; ++p)
    {
        SCOPED_TRACE (p);
        const auto* element = root->getChildElement (p);
        // Elements are read by index, so the parameter order of the written bank matters here.
        const auto program = Program::fromXml (*element);

        EXPECT_EQ (program.id, p);
        EXPECT_EQ (program.name, kProgramNames[p]);
        EXPECT_TRUE (program.description.isEmpty());
        EXPECT_FALSE (program.favorite);
        EXPECT_EQ (program.programChange, -1);
        ASSERT_EQ (program.parameters.size(), kNumParameters);

        const auto order = parameterOrder (p);
        for (int i = 0; i < kNumParameters; ++i)
        {
            // order maps element position to table row; in program 0, position 2 reads row 8.
            const auto& row = kFactoryRows[order[(size_t) i]];
            const auto& entry = program.parameters.getReference (i);
            SCOPED_TRACE (row.id);

            EXPECT_EQ (entry.id, row.id);
            EXPECT_EQ (entry.name, row.name);
            EXPECT_EQ (element->getChildElement (i)->getStringAttribute ("Value"), row.values[p]);

            // The stored value is a single-precision value, and printing it
            // back gives the same text.
            const auto expected = (float) juce::String (row.values[p]).getDoubleValue();
            // Exact equality: the float stored by fromXml must be the table text converted to
            // double and then to float.
            EXPECT_EQ (entry.defaultValue, expected);

            juce::XmlElement printed ("P");
            printed.setAttribute ("Value", (double) entry.defaultValue);
            // For example, Volume in program 0 is stored as 0.8f and must print as
            // "0.800000011920929".
            EXPECT_EQ (printed.getStringAttribute ("Value"), row.values[p]);
        }
    }

    // The drawbars of the first program (listed last) in their plain form.
    const auto program0 = Program::fromXml (*root->getChildElement (0));
    // The table values rounded to three decimals, hence the tolerance; element 27 + d holds row 2
    // + d through parameterOrder (0).
    const float drawbars[] = { 1.0f, 1.0f, 0.461f, 0.491f, 1.0f, 0.191f };
    for (int d = 0; d < 6; ++d)
        EXPECT_NEAR (program0.parameters[27 + d].defaultValue, drawbars[d], 1.0e-6f);
}
