#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/XmlInputGuard.h"

namespace
{
juce::String nested (int depth, const juce::String& open = "<a>", const juce::String& close = "</a>")
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

juce::MemoryBlock blob (juce::uint32 magic, juce::uint32 length, const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (XmlInputGuard, AcceptsWhatTheProgramWritesAndOrdinaryDocuments)
{
    juce::XmlElement root ("Kestrum");
    auto* program = root.createNewChildElement ("Program");
    program->setAttribute ("Name", "a \"quoted\" <name> & more");
    program->createNewChildElement ("Parameter")->setAttribute ("Value", 0.5);

    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        { "written by JUCE", root.toString() },
        { "at the depth limit", nested (XmlInputGuard::maxDepth) },
        { "comments hide tags", "<r><!-- " + nested (40) + " --></r>" },
        { "CDATA hides tags", "<r><![CDATA[" + juce::String::repeatedString ("<a>", 40) + "]]></r>" },
        { "quoted values hide closing marks", "<r>" + juce::String::repeatedString ("<a v=\"/>\" w='</a>'/>", 40) + "</r>" },
        { "self-closing siblings", "<r>" + juce::String::repeatedString ("<a/>", 1000) + "</r>" },
        { "declaration words in text", "<r>DOCTYPE and ENTITY are words</r>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (XmlInputGuard::isSafeToParse (c.text));
        EXPECT_NE (XmlInputGuard::parse (c.text), nullptr);
    }
}

TEST (XmlInputGuard, RefusesDeclarationsAndDeepNestingBeforeParsing)
{
    const struct
    {
        const char* what;
        juce::String text;
    } cases[] = {
        { "recursive entity", "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>" },
        { "lower-case doctype", "<!doctype r><r/>" },
        { "entity without doctype", "<r><!ENTITY a \"x\"></r>" },
        { "doctype after the root", "<r/><!DOCTYPE r>" },
        { "one level too deep", nested (XmlInputGuard::maxDepth + 1) },
        { "very deep", nested (200000) },
        { "very deep, never closed", juce::String::repeatedString ("<a>", 200000) },
        { "deep behind a quoted closing mark", juce::String::repeatedString ("<a v=\"/>\">", 40) },
        { "deep with gaps and attributes", juce::String::repeatedString ("< a x='1' y=\"2\" >", 40) },
        { "deep after closing more than was opened", "<r></r></r></r>" + nested (40) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (XmlInputGuard::isSafeToParse (c.text));
        EXPECT_EQ (XmlInputGuard::parse (c.text), nullptr);
    }

    EXPECT_EQ (XmlInputGuard::parse (""), nullptr);
    EXPECT_EQ (XmlInputGuard::parse ("not xml"), nullptr);
    EXPECT_EQ (XmlInputGuard::parseFile (juce::File ("/nonexistent/folder/bank.programs")), nullptr);
}

TEST (XmlInputGuard, StateBlobsAreReadByTheHostStateRules)
{
    const juce::String text = "<Kestrum><Program ID=\"0\"/></Kestrum>";
    const auto length = (juce::uint32) text.getNumBytesAsUTF8();

    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        int sizeDelta; // bytes removed from the end
        bool parses;
    } cases[] = {
        { "well formed", blob (0x21324356, length, text), 0, true },
        { "length longer than the data", blob (0x21324356, length + 100, text), 1, true },
        { "other magic number", blob (0x21324357, length, text), 0, false },
        { "zero length", blob (0x21324356, 0, text), 0, false },
        { "top bit set", blob (0x21324356, 0x80000000u | length, text), 0, false },
        { "header only", blob (0x21324356, length, ""), 1, false },
        { "declaration inside", blob (0x21324356, 60, "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>"), 0, false },
        { "deep inside", blob (0x21324356, 3 * 200000, juce::String::repeatedString ("<a>", 200000)), 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto xml = XmlInputGuard::parseStateBlob (c.data.getData(), (int) c.data.getSize() - c.sizeDelta);
        EXPECT_EQ (xml != nullptr, c.parses);
        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getTagName(), "Kestrum");
        }
    }

    EXPECT_EQ (XmlInputGuard::parseStateBlob (nullptr, 100), nullptr);

    // What JUCE's own writer produces reads back.
    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), written);
    EXPECT_NE (XmlInputGuard::parseStateBlob (written.getData(), (int) written.getSize()), nullptr);
}
