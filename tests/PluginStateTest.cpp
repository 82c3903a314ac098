/*
 * Tests how a processor saves and restores its state through a ProgramBank. getStateInformation
 * frames the bank's XML text as a binary blob, and setStateInformation checks that framing before
 * handing the text to setStateFromXml. The fixture builds a processor whose bank lives in a
 * temporary folder. The tests round-trip a state, pin the blob header and the exact XML layout,
 * and feed well-formed, odd and malformed texts. Restoring never writes the bank file, and a
 * rejected blob neither sends a program-changed message nor moves a value.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "BankTestProcessor.h"
#include "TestSupport.h"
#include "core/ProgramBank.h"

#include <cstring>

using kestrum::test::BankTestProcessor;
using kestrum::test::TemporaryFolder;

namespace
{
struct StateFixture : ::testing::Test
{
    TemporaryFolder temp;
    BankTestProcessor processor;
    // The bank's initialiser uses temp and processor, so those members must stay declared above
    // it.
    ProgramBank& bank = processor.createBank (temp.getFolder());

    // The file the bank keeps in the temporary folder; bankBytes reads it back to show a restore
    // did not write it.
    juce::File bankFile() const { return temp.getFolder().getChildFile ("Kestrum.programs"); }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    juce::MemoryBlock bankBytes() const
    {
        juce::MemoryBlock block;
        bankFile().loadFileAsData (block);
        return block;
    }
};

// Wraps the given parameter elements in one Program element, ID 0, named "From the host", under
// the given root. Extra attributes such as ProgramIndex are spliced into the Program tag.
juce::String stateText (const juce::String& programAttributes, const juce::String& parameters, const juce::String& rootTag = "Kestrum")
{
    return "<" + rootTag + "><Program ID=\"0\" Name=\"From the host\" " + programAttributes + ">" + parameters + "</Program></" + rootTag + ">";
}
} // namespace

TEST_F (StateFixture, RoundTripKeepsTheProgramIndexAndTheMovedValues)
{
    ASSERT_TRUE (bank.loadProgram (3));
    processor.set ("sld_Volume", 0.25f);
    processor.set ("sld_ReverbSize", 0.125f);
    const auto state = saveState();

    TemporaryFolder otherFolder;
    BankTestProcessor fresh;
    auto& freshBank = fresh.createBank (otherFolder.getFolder());
    // The fresh processor starts on program 0 in its own folder, so index 3 and the moved values
    // can only come from the restored state.
    ASSERT_TRUE (freshBank.loadProgram (0));

    fresh.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (freshBank.getCurrentProgramIndex(), 3);
    EXPECT_EQ (fresh.programChangedMessages, 1);
    EXPECT_EQ (fresh.value ("sld_Volume"), 0.25f) << "the moved value, not the stored one";
    EXPECT_EQ (fresh.value ("sld_ReverbSize"), 0.125f);
    // Every other value must match too, not only the two that were moved.
    for (int r = 0; r < kNumParameters; ++r)
        EXPECT_EQ (fresh.value (r), processor.value (r)) << kParameterSpecs[(size_t) r].id;
}

TEST_F (StateFixture, BlobAndTextLayout)
{
    ASSERT_TRUE (bank.loadProgram (1));
    const auto state = saveState();
    const auto* bytes = static_cast<const juce::uint8*> (state.getData());

    // The blob is a four-byte magic number, a four-byte little-endian length, the XML text and a
    // zero byte, so the length equals the size minus 9.
    ASSERT_GT (state.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), state.getSize() - 9);
    EXPECT_EQ (bytes[state.getSize() - 1], 0);

    const auto text = bank.getStateAsXml();
    // The text uses CRLF line endings and wraps the Program attributes onto a second line. Floats
    // are written at double precision, hence 0.8 as 0.800000011920929.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kestrum>\r\n  <Program ID=\"0\" Name=\"Kestrum fire\" Description=\"\" Favorite=\"0\" ProgramChange=\"-1\"\r\n"
                                  "           ProgramIndex=\"1\">\r\n"));
    EXPECT_TRUE (text.contains ("\r\n    <Parameter ID=\"sld_Volume\" Name=\"Volume\" Value=\"0.800000011920929\"/>\r\n"));

    const auto xml = juce::parseXML (text);
    const auto* program = xml->getChildElement (0);
    // The program holds one Parameter element per table row, in table order.
    ASSERT_EQ (program->getNumChildElements(), kNumParameters);
    for (int r = 0; r < kNumParameters; ++r)
    {
        EXPECT_EQ (program->getChildElement (r)->getStringAttribute ("ID"), kParameterSpecs[(size_t) r].id);
        EXPECT_EQ (program->getChildElement (r)->getStringAttribute ("Name"), kParameterSpecs[(size_t) r].name);
    }
}

TEST_F (StateFixture, AnEmptyBanksStateCarriesThePlaceholderAndNoIndex)
{
    // A bank file with no programs still loads; its state carries the placeholder name and index
    // -1.
    bankFile().replaceWithText ("<Kestrum/>");
    ASSERT_TRUE (bank.loadBank());
    const auto text = bank.getStateAsXml();
    EXPECT_TRUE (text.contains ("Name=\"PROGRAMS NOT LOADED!\""));
    EXPECT_TRUE (text.contains ("ProgramIndex=\"-1\""));

    ASSERT_TRUE (bank.restoreFactoryBank());
    ASSERT_TRUE (bank.loadProgram (2));
    // Restoring that text returns the placeholder name but, the index being negative, keeps
    // program 2 selected.
    EXPECT_EQ (bank.setStateFromXml (text), "PROGRAMS NOT LOADED!");
    EXPECT_EQ (bank.getCurrentProgramIndex(), 2);
}

TEST_F (StateFixture, RestoringAppliesValuesWhateverTheIndex)
{
    const struct
    {
        const char* what;
        juce::String text;
        juce::String expectedName;
        // An index outside the bank keeps program 2 but still applies the values. A missing index
        // counts as 0, a Parameter without Value sets 0, and Program and root tags match in any
        // letter case. Another root, no Program element, non-XML text, a self-referencing entity
        // or 100000 unclosed elements return an empty name and change nothing.
        int expectedIndex;
        float expectedVolume, expectedPedal, expectedDelayTime;
    } cases[] = {
        { "index within the bank", stateText ("ProgramIndex=\"4\"", "<Parameter ID=\"sld_Volume\" Value=\"0.25\"/>"), "From the host", 4, 0.25f, 0.3f, 0.6f },
        { "index past the bank", stateText ("ProgramIndex=\"7\"", "<Parameter ID=\"sld_Volume\" Value=\"0.25\"/>"), "From the host", 2, 0.25f, 0.3f, 0.6f },
        { "negative index", stateText ("ProgramIndex=\"-1\"", "<Parameter ID=\"sld_Volume\" Value=\"0.25\"/>"), "From the host", 2, 0.25f, 0.3f, 0.6f },
        { "no index reads as 0", stateText ("", ""), "From the host", 0, 0.5f, 0.3f, 0.6f },
        { "missing value sets 0", stateText ("ProgramIndex=\"1\"", "<Parameter ID=\"sld_Pedal\" Name=\"Volume Pedal\"/>"), "From the host", 1, 0.5f, 0.0f, 0.6f },
        { "out-of-range values", stateText ("ProgramIndex=\"1\"", "<Parameter ID=\"sld_Volume\" Value=\"5\"/><Parameter ID=\"sld_Pedal\" Value=\"-0.5\"/><Parameter ID=\"sld_DelayTime\" Value=\"1e39\"/>"), "From the host", 1, 1.0f, 0.3f, 0.6f },
        { "program tag in other case", "<Kestrum><PROGRAM Name=\"upper\" ProgramIndex=\"3\"><Parameter ID=\"sld_Volume\" Value=\"0.125\"/></PROGRAM></Kestrum>", "upper", 3, 0.125f, 0.3f, 0.6f },
        { "root in other case", "<kestrum><Program Name=\"lower\" ProgramIndex=\"3\"/></kestrum>", "lower", 3, 0.5f, 0.3f, 0.6f },
        { "other root", stateText ("ProgramIndex=\"4\"", "<Parameter ID=\"sld_Volume\" Value=\"0.25\"/>", "Other"), "", 2, 0.5f, 0.3f, 0.6f },
        { "no program", "<Kestrum><Preset ProgramIndex=\"4\"/></Kestrum>", "", 2, 0.5f, 0.3f, 0.6f },
        { "not XML", "Kestrum", "", 2, 0.5f, 0.3f, 0.6f },
        { "recursive entity", "<!DOCTYPE Kestrum [<!ENTITY a \"&a;\">]><Kestrum><Program Name=\"&a;\" ProgramIndex=\"4\"/></Kestrum>", "", 2, 0.5f, 0.3f, 0.6f },
        { "very deep", "<Kestrum><Program ProgramIndex=\"4\">" + juce::String::repeatedString ("<a>", 100000), "", 2, 0.5f, 0.3f, 0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts again from program 2 with volume 0.5, pedal 0.3 and delay time 0.6, so
        // expecting those numbers means the value was left alone.
        ASSERT_TRUE (bank.loadProgram (2));
        processor.set ("sld_Volume", 0.5f);
        processor.set ("sld_Pedal", 0.3f);
        processor.set ("sld_DelayTime", 0.6f);
        const auto before = bankBytes();

        EXPECT_EQ (bank.setStateFromXml (c.text), c.expectedName);
        EXPECT_EQ (bank.getCurrentProgramIndex(), c.expectedIndex);
        EXPECT_NEAR (processor.value ("sld_Volume"), c.expectedVolume, 1.0e-6f);
        EXPECT_NEAR (processor.value ("sld_Pedal"), c.expectedPedal, 1.0e-6f);
        EXPECT_NEAR (processor.value ("sld_DelayTime"), c.expectedDelayTime, 1.0e-6f);
        EXPECT_TRUE (bankBytes() == before) << "the state never touches the bank file";
    }
}

TEST_F (StateFixture, BlobsThatAreNotStatesAreIgnored)
{
    ASSERT_TRUE (bank.loadProgram (2));
    processor.set ("sld_Volume", 0.5f);

    juce::MemoryBlock good;
    processor.getStateInformation (good);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    // Copies of a good blob with the first byte changed or the length field zeroed. The "empty"
    // and "header only" cases reuse the good data with a shortened size.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    const struct
    {
        const char* what;
        const juce::MemoryBlock* data;
        int size;
    } cases[] = {
        { "empty", &good, 0 },
        { "header only", &good, 8 },
        { "other magic number", &wrongMagic, (int) wrongMagic.getSize() },
        { "zero length", &zeroLength, (int) zeroLength.getSize() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setStateInformation (c.data->getData(), c.size);
        // Each rejected blob must leave the message count at 0.
        EXPECT_EQ (processor.programChangedMessages, 0);
    }

    // Found by attack: each crashed or hung the host; now they do not parse.
    for (const auto& attack : kestrum::test::textsFoundByAttack())
    {
        SCOPED_TRACE (attack.what);
        // Each listed text gets a well-formed header, so only its content can make it fail; volume
        // and program index must stay as set.
        const auto blob = kestrum::test::stateBlobOf (attack.bytes);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.programChangedMessages, 0);
        EXPECT_EQ (processor.value ("sld_Volume"), 0.5f);
        EXPECT_EQ (bank.getCurrentProgramIndex(), 2);
    }

    // A state with another root still sends the message, and changes nothing.
    juce::MemoryBlock other;
    // copyXmlToBinary gives a correctly framed blob, so this one passes the header checks and
    // reaches the bank.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), other);
    processor.setStateInformation (other.getData(), (int) other.getSize());
    EXPECT_EQ (processor.programChangedMessages, 1);
    EXPECT_EQ (processor.value ("sld_Volume"), 0.5f);
    EXPECT_EQ (bank.getCurrentProgramIndex(), 2);
}
