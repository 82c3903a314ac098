// The reader for XML from outside the program: everything JUCE writes reads as
// JUCE's own parser reads it, and hostile texts are refused without crashing,
// hanging or reading outside their bytes.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "BankTestProcessor.h"
#include "TestSupport.h"
#include "core/EmbeddedResources.h"
#include "core/XmlInputGuard.h"

#include <limits>

using kestrum::test::BankTestProcessor;
using kestrum::test::bytesOf;
using kestrum::test::operator+;
using kestrum::test::TemporaryFolder;

namespace
{
// Builds `depth` opening tags followed by as many closing tags, so the element tree is exactly
// `depth` levels deep; for example, nested (2) gives "<a><a></a></a>". Passing other tags gives
// unbalanced payloads, such as a stray tag inside a quoted run.
juce::String nested (int depth, const juce::String& open = "<a>", const juce::String& close = "</a>")
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

// Lays out a state blob: magic number, then declared length, then the text bytes, then a zero
// byte. The length is passed in rather than taken from `text`, so tests can make the header
// disagree with the bytes that follow. The result is 8 + text size + 1 bytes long.
juce::MemoryBlock blob (juce::uint32 magic, juce::uint32 length, const juce::MemoryBlock& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Serialises an element with JUCE's own writer. With the default format the output has the XML
// header and wrapped lines. It serves both to make parser input and to print trees when a
// comparison fails.
juce::String written (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format = {})
{
    juce::MemoryOutputStream out;
    element.writeTo (out, format);
    return out.toUTF8();
}

/** A tree using everything JUCE's writer can produce: every printable and
    control character in attributes and text, text beside elements, wrapped
    attribute lines, nesting down to the given depth. */
std::unique_ptr<juce::XmlElement> everyWriterFeature (int depth = XmlInputGuard::maxDepth)
{
    // The loop starts at 1 because a juce::String cannot hold character 0. Characters 1..31 are
    // control characters that the writer must escape, so reading them back exercises the reader's
    // reference handling.
    juce::String allCharacters;
    for (juce::juce_wchar c = 1; c < 0x300; ++c)
        allCharacters += juce::String::charToString (c);
    // Appends a fixed UTF-8 literal of multi-byte sequences, so the tree also carries characters
    // outside the loop's range.
    allCharacters += juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xef\xbf\xbd"));

    // The root tag matches the one the program's banks use, so the same tree also passes checks
    // that look at the tag.
    auto root = std::make_unique<juce::XmlElement> ("Kestrum");
    root->setAttribute ("all", allCharacters);
    // CR LF, LF, lone CR and tab inside an attribute value must come back exactly; a reader that
    // normalised line endings would fail the equivalence check.
    root->setAttribute ("lines", "a\r\nb\nc\rd\te");
    root->setAttribute ("empty", juce::String());

    auto* program = root->createNewChildElement ("Program");
    // Twelve long attributes push one element past the writer's line length, so its attributes are
    // split across lines.
    for (int i = 0; i < 12; ++i)
        program->setAttribute ("Attribute" + juce::String (i), "a value long enough to wrap the line " + juce::String (i));

    // Text beside child elements, with quotes, an ampersand and angle brackets, makes the writer
    // emit entity references between elements.
    program->addTextElement ("  text with \"quotes\" & <marks>\r\nand lines\t ");
    // A double attribute, so the reader must return the writer's number formatting as the same
    // attribute string.
    program->createNewChildElement ("Parameter")->setAttribute ("Value", 0.800000011920929);
    program->addTextElement (allCharacters);
    program->createNewChildElement ("Empty");

    // The root counts as level 1 and the loop adds levels 2..depth. With the default argument the
    // deepest element therefore sits exactly at XmlInputGuard::maxDepth, the largest depth the
    // guard must still accept.
    auto* deepest = root.get();
    for (int level = 2; level <= depth; ++level)
        deepest = deepest->createNewChildElement ("level" + juce::String (level));
    deepest->addTextElement ("at the bottom");

    return root;
}

/** A document using this many distinct names, tags and attributes alike,
    each new one sorting before all others (the costliest order for JUCE's pool). */
juce::String distinctNames (int count)
{
    // Every name in the document is distinct. Tags and attribute names both count, and "r" counts
    // too.
    juce::String text ("<r>");
    // Names come from 0x7fffffff - i in hex, so all have eight digits and each new name sorts
    // lower. For example, name (1) is "n7ffffffe" and name (2) is "n7ffffffd".
    const auto name = [] (int i) { return "n" + juce::String::toHexString (0x7fffffff - i); };

    // Each step uses name (i) as a tag and name (i + 1) as an attribute while i + 1 < count. For
    // count = 5 the text is <r><n(1) n(2)=""/><n(3) n(4)=""/></r>: four names plus "r", five in
    // all.
    for (int i = 1; i < count; i += 2)
        text << "<" << name (i) << (i + 1 < count ? " " + name (i + 1) + "=\"\"" : juce::String()) << "/>";

    return text + "</r>";
}

// Both parsers get the same bytes. Ours reads them raw; JUCE's gets them as a String. Both must
// succeed, and isEquivalentTo with false also requires the same attribute order.
void expectSameTreeAsJuce (const juce::String& what, const juce::MemoryBlock& text)
{
    SCOPED_TRACE (what.toStdString());
    const auto ours = XmlInputGuard::parse (text.getData(), text.getSize());
    const auto juces = juce::parseXML (text.toString());

    // JUCE's result is checked first. A null there means the input itself is bad, not the guard.
    ASSERT_NE (juces, nullptr);
    ASSERT_NE (ours, nullptr);
    EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << written (*ours) << "\n---\n" << written (*juces);
}
} // namespace

TEST (XmlInputGuard, EverythingJuceWritesReadsAsJucesParserReadsIt)
{
    int size = 0;
    // The embedded factory bank must exist and be non-empty, or the comparison below would prove
    // nothing.
    const auto* factory = getEmbeddedResource ("FactoryBank_xml", size);
    ASSERT_GT (size, 0);
    expectSameTreeAsJuce ("factory bank", juce::MemoryBlock (factory, (size_t) size));

    // A bank and a state as this program writes them.
    TemporaryFolder temp;
    BankTestProcessor processor;
    auto& bank = processor.createBank (temp.getFolder());
    processor.set ("sld_Volume", 0.123f);
    // A program name with a non-ASCII character, an ampersand, quotes and angle brackets makes the
    // bank file carry escapes. A negative return means the save failed.
    ASSERT_GE (bank.saveProgram (juce::CharPointer_UTF8 ("N\xc3\xa4me & \"quotes\" <tag>")), 0);
    juce::MemoryBlock savedBank;
    ASSERT_TRUE (bank.getBankFile().loadFileAsData (savedBank));
    expectSameTreeAsJuce ("saved bank", savedBank);
    expectSameTreeAsJuce ("state", bytesOf (bank.getStateAsXml()));

    // A settings file as juce::PropertiesFile writes it, with a value that is XML.
    juce::PropertiesFile::Options options;
    // Without storeAsXML the properties file would not be XML, and the guard could not be compared
    // against JUCE's parser.
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    const auto settingsFile = temp.getFolder().getChildFile ("Test.settings");
    {
        // The scope destroys the PropertiesFile before the file is read back. save() is still
        // asserted, so a failed write stops the test.
        juce::PropertiesFile settings (settingsFile, options);
        settings.setValue ("MidiChannel", "17");
        settings.setValue ("text", juce::String (juce::CharPointer_UTF8 ("a\tb\r\nc \xe2\x82\xac")));
        // Two below the limit: the settings file nests this tree inside its own elements, and the
        // whole document must still fit within maxDepth.
        settings.setValue ("audioSetup", everyWriterFeature (XmlInputGuard::maxDepth - 2).get());
        ASSERT_TRUE (settings.save());
    }
    juce::MemoryBlock savedSettings;
    ASSERT_TRUE (settingsFile.loadFileAsData (savedSettings));
    expectSameTreeAsJuce ("settings file", savedSettings);

    // At full depth, written straight out, this tree reaches the depth limit exactly.
    const auto tree = everyWriterFeature();
    expectSameTreeAsJuce ("every writer feature", bytesOf (written (*tree)));

    // Text around and between elements, CDATA and comments, first and last.
    expectSameTreeAsJuce ("mixed content", bytesOf ("<r>a<!--c-->b<x/> <![CDATA[ c ]]>d&amp;<y>e<z/>f</y>g<!--h--></r>"));
    expectSameTreeAsJuce ("text only", bytesOf ("<r>a<!--b-->c</r>"));
    // Without header or line breaks, the parser cannot rely on a declaration or on white space
    // between elements.
    expectSameTreeAsJuce ("single line, no header", bytesOf (written (*tree, juce::XmlElement::TextFormat().singleLine().withoutHeader())));
}

TEST (XmlInputGuard, OrdinaryDocumentsOfOtherHandsAreRead)
{
    const struct
    {
        const char* what;
        juce::MemoryBlock text;
        const char* expectedTag;
    } cases[] = {
        { "at the depth limit", bytesOf (nested (XmlInputGuard::maxDepth)), "a" },
        { "at the attribute limit", bytesOf ("<r " + [] { juce::String s; for (int i = 0; i < XmlInputGuard::maxAttributesPerElement; ++i) s << "a" << i << "=\"\" "; return s; }() + "/>"), "r" },
        { "comments, CDATA and a declaration", bytesOf ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!-- c --><r><!-- " + nested (40) + " --><![CDATA[<a><a>]]></r><!-- after -->"), "r" },
        { "byte-order mark", bytesOf ({ 0xef, 0xbb, 0xbf }) + bytesOf ("<r/>"), "r" },
        { "many siblings", bytesOf ("<r>" + juce::String::repeatedString ("<a/>", 100000) + "</r>"), "r" },
        { "at the markup limit", bytesOf ("<r>" + juce::String::repeatedString ("<a/>", XmlInputGuard::maxMarkup - 2) + "</r>"), "r" },
        { "at the attribute limit of a document", bytesOf ("<r a=\"" + juce::String::repeatedString ("=", XmlInputGuard::maxAttributes - 1) + "\"/>"), "r" },
        { "at the distinct-name limit", bytesOf (distinctNames (XmlInputGuard::maxDistinctNames)), "r" },
        { "text after a zero byte is not read", bytesOf ("<r/>") + bytesOf ({ 0 }) + bytesOf ("<<<"), "r" },
    };

    // Each document is within a limit or merely unusual, and each must parse with the expected
    // root tag.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto xml = XmlInputGuard::parse (c.text.getData(), c.text.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), c.expectedTag);
    }

    // Duplicate attributes: the first one counts, as with JUCE's getters.
    const auto duplicate = XmlInputGuard::parse (juce::String ("<r a=\"1\" a=\"2\"/>"));
    // JUCE's getters return the first of two equal names. The guard keeps only that one, so the
    // count is 1, not 2.
    ASSERT_NE (duplicate, nullptr);
    EXPECT_EQ (duplicate->getStringAttribute ("a"), "1");
    EXPECT_EQ (duplicate->getNumAttributes(), 1);

    // Text split by a comment is one text element; white space alone is none.
    const auto text = XmlInputGuard::parse (juce::String ("<r>a<!-- c -->b <x/> &#32; <![CDATA[ ]]></r>"));
    ASSERT_NE (text, nullptr);
    // Three children are expected. The first is the text before <x/>, joined across the comment
    // into "ab ". The second is <x/>. The third is the text after <x/>, of which a single space is
    // expected.
    ASSERT_EQ (text->getNumChildElements(), 3);
    EXPECT_EQ (text->getChildElement (0)->getText(), "ab ");
    EXPECT_EQ (text->getChildElement (2)->getText(), " ");
}

TEST (XmlInputGuard, HostileTextsAreRefused)
{
    // The loop runs through maxAttributesPerElement inclusive, giving one attribute more than the
    // accepting test's `<` loop.
    const auto tooManyAttributes = [] {
        juce::String s;
        for (int i = 0; i <= XmlInputGuard::maxAttributesPerElement; ++i)
            s << "a" << i << "=\"\" ";
        return "<r " + s + "/>";
    }();

    const struct
    {
        const char* what;
        juce::MemoryBlock text;
    } cases[] = {
        // Beyond what the tree may cost: markup, attributes, names for JUCE's pool.
        { "one past the markup limit", bytesOf ("<r>" + juce::String::repeatedString ("<a/>", XmlInputGuard::maxMarkup - 1) + "</r>") },
        { "one past the attribute limit of a document", bytesOf ("<r a=\"" + juce::String::repeatedString ("=", XmlInputGuard::maxAttributes) + "\"/>") },
        { "one past the distinct-name limit", bytesOf (distinctNames (XmlInputGuard::maxDistinctNames + 1)) },

        // Found by attack: a stray quote, a processing instruction after text,
        // a text cut inside a UTF-8 sequence.
        { "stray quote before deep nesting", bytesOf ("<Kestrum><Program \"" + juce::String::repeatedString ("<b>", 10000)) },
        { "stray quote, then closed", bytesOf ("<Kestrum><Program \"" + nested (10000, "<b>", "</b>") + "</Program></Kestrum>") },
        { "processing instruction after text", bytesOf ("<Kestrum><?x?>x</Kestrum>") },
        { "cut inside a UTF-8 sequence", bytesOf ("<K>") + bytesOf ({ 0xc5 }) },
        { "cut inside a UTF-8 attribute", bytesOf ("<K a=\"") + bytesOf ({ 0xe6, 0x97 }) },

        { "processing instruction before the root", bytesOf ("<?x?><r/>") },
        { "processing instruction after the root", bytesOf ("<r/><?x?>") },
        { "recursive entity", bytesOf ("<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>") },
        { "lower-case doctype", bytesOf ("<!doctype r><r/>") },
        { "external entity", bytesOf ("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>") },
        { "one level too deep", bytesOf (nested (XmlInputGuard::maxDepth + 1)) },
        { "very deep", bytesOf (nested (200000)) },
        { "very deep, never closed", bytesOf (juce::String::repeatedString ("<a>", 200000)) },
        { "too many attributes", bytesOf (tooManyAttributes) },
        { "name JUCE cannot hold", bytesOf ("<r><a@b/></r>") },
        { "attribute name JUCE cannot hold", bytesOf ("<r a@b=\"1\"/>") },
        { "reference to a surrogate", bytesOf ("<r a=\"&#xD800;\"/>") },
        { "reference past Unicode", bytesOf ("<r>&#x110000;</r>") },
        { "lone continuation byte", bytesOf ("<r>") + bytesOf ({ 0x80 }) + bytesOf ("</r>") },
        { "overlong encoding", bytesOf ("<r>") + bytesOf ({ 0xc0, 0xaf }) + bytesOf ("</r>") },
        { "encoded surrogate", bytesOf ("<r>") + bytesOf ({ 0xed, 0xa0, 0x80 }) + bytesOf ("</r>") },
        { "past U+10FFFF", bytesOf ("<r>") + bytesOf ({ 0xf4, 0x90, 0x80, 0x80 }) + bytesOf ("</r>") },
        { "five-byte lead", bytesOf ("<r>") + bytesOf ({ 0xf8, 0x88, 0x80, 0x80, 0x80 }) + bytesOf ("</r>") },
        { "UTF-16", bytesOf ({ 0xff, 0xfe, '<', 0, 'r', 0, '/', 0, '>', 0 }) },
        { "unterminated comment", bytesOf ("<r><!-- ") },
        { "unterminated CDATA", bytesOf ("<r><![CDATA[ ") },
        { "unmatched closing tag", bytesOf ("<r></s>") },
        { "unterminated attribute", bytesOf ("<r a=\"1/>") },
        { "zero byte first", bytesOf ({ 0 }) + bytesOf ("<r/>") },
        { "white space only", bytesOf (" \r\n\t") },
        { "not XML", bytesOf ("not xml") },
        { "empty", {} },
    };

    // Each hostile text must be refused both as raw bytes and inside a state blob.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // An exact-size copy, so a read past the end shows under the address sanitizer.
        juce::HeapBlock<char> exact (juce::jmax ((size_t) 1, c.text.getSize()));
        c.text.copyTo (exact.get(), 0, c.text.getSize());
        EXPECT_EQ (XmlInputGuard::parse (exact.get(), c.text.getSize()), nullptr);

        // The header is well formed and its length matches the text, so any refusal by
        // parseStateBlob comes from the text itself.
        const auto blobData = blob (0x21324356, (juce::uint32) c.text.getSize(), c.text);
        EXPECT_EQ (XmlInputGuard::parseStateBlob (blobData.getData(), (int) blobData.getSize()), nullptr);
    }

    // A null pointer with a non-zero size must give null, not a read.
    EXPECT_EQ (XmlInputGuard::parse (nullptr, 10), nullptr);
    // A file that cannot be opened gives null, not an empty tree.
    EXPECT_EQ (XmlInputGuard::parseFile (juce::File ("/nonexistent/folder/bank.programs")), nullptr);
}

TEST (XmlInputGuard, Utf8IsCheckedByteForByte)
{
    const struct
    {
        const char* what;
        juce::MemoryBlock text;
        bool valid;
    } cases[] = {
        { "ASCII", bytesOf ("plain"), true },
        { "two, three and four bytes", bytesOf ({ 0xc3, 0xa4, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80 }), true },
        { "edges of the ranges", bytesOf ({ 0xc2, 0x80, 0xdf, 0xbf, 0xe0, 0xa0, 0x80, 0xef, 0xbf, 0xbf, 0xf4, 0x8f, 0xbf, 0xbf }), true },
        { "empty", {}, true },
        { "cut two-byte sequence", bytesOf ({ 'a', 0xc5 }), false },
        { "cut four-byte sequence", bytesOf ({ 0xf0, 0x9f, 0x98 }), false },
        { "continuation missing", bytesOf ({ 0xe2, 0x41, 0x41 }), false },
        { "overlong two bytes", bytesOf ({ 0xc1, 0xbf }), false },
        { "overlong three bytes", bytesOf ({ 0xe0, 0x9f, 0xbf }), false },
        { "overlong four bytes", bytesOf ({ 0xf0, 0x8f, 0xbf, 0xbf }), false },
        { "surrogate", bytesOf ({ 0xed, 0xbf, 0xbf }), false },
        { "past U+10FFFF", bytesOf ({ 0xf4, 0x90, 0x80, 0x80 }), false },
        { "byte 0xff", bytesOf ({ 0xff }), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // An exact-size copy: a validator reading one byte past a cut sequence would touch memory
        // outside the block.
        juce::HeapBlock<unsigned char> exact (juce::jmax ((size_t) 1, c.text.getSize()));
        c.text.copyTo (exact.get(), 0, c.text.getSize());
        EXPECT_EQ (XmlInputGuard::isValidUtf8 (exact.get(), c.text.getSize()), c.valid);
    }
}

TEST (XmlInputGuard, StateBlobsAreReadByTheHostStateRules)
{
    // The text is a minimal document whose root is checked in the loop below.
    const auto text = bytesOf ("<Kestrum><Program ID=\"0\"/></Kestrum>");
    const auto length = (juce::uint32) text.getSize();

    // A sizeDelta of 1 drops the zero byte that blob appends. In "length longer than the data" the
    // header claims length + 100 bytes while fewer than that are present, and the tree must still
    // be read from the bytes actually given. In "length shorter than the text" the declared length
    // stops two bytes early, cutting the closing tag to "</Kestrum".
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        int sizeDelta; // bytes removed from the end
        bool parses;
    } cases[] = {
        { "well formed", blob (0x21324356, length, text), 0, true },
        { "length longer than the data", blob (0x21324356, length + 100, text), 1, true },
        { "length shorter than the text", blob (0x21324356, length - 2, text), 0, false },
        { "other magic number", blob (0x21324357, length, text), 0, false },
        { "zero length", blob (0x21324356, 0, text), 0, false },
        { "top bit set", blob (0x21324356, 0x80000000u | length, text), 0, false },
        { "header only", blob (0x21324356, length, {}), 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The size is passed as an int, as a host hands it over, reduced by the case's delta.
        const auto xml = XmlInputGuard::parseStateBlob (c.data.getData(), (int) c.data.getSize() - c.sizeDelta);
        EXPECT_EQ (xml != nullptr, c.parses);
        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getTagName(), "Kestrum");
        }
    }

    // A null pointer must be refused even with a plausible size.
    EXPECT_EQ (XmlInputGuard::parseStateBlob (nullptr, 100), nullptr);

    // What JUCE's own writer produces reads back as the same tree.
    const auto tree = everyWriterFeature();
    juce::MemoryBlock writtenBlob;
    // A blob from JUCE's own copyXmlToBinary must read as JUCE's getXmlFromBinary reads it,
    // including the deepest allowed nesting.
    juce::AudioProcessor::copyXmlToBinary (*tree, writtenBlob);
    const auto ours = XmlInputGuard::parseStateBlob (writtenBlob.getData(), (int) writtenBlob.getSize());
    const auto juces = juce::AudioProcessor::getXmlFromBinary (writtenBlob.getData(), (int) writtenBlob.getSize());
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (juces, nullptr);
    EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false));
}

TEST (XmlInputGuard, IntegerAttributesSaturateInsteadOfWrapping)
{
    constexpr auto largest = std::numeric_limits<int>::max();
    constexpr auto smallest = std::numeric_limits<int>::min();

    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        { "7", 7 },
        { "  -12abc", -12 },
        { "007", 7 },
        { "+5", 0 }, // as JUCE reads it
        { "x", 0 },
        { "", 0 },
        { "2147483647", largest },
        { "2147483648", largest },
        { "99999999999999999999999999", largest },
        { "-2147483648", smallest },
        { "-2147483649", smallest },
        { "-4294967296", smallest },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::XmlElement element ("e");
        element.setAttribute ("ID", c.text);
        EXPECT_EQ (XmlInputGuard::getIntAttribute (element, "ID"), c.expected);

        // The comparison with JUCE runs only when the 64-bit reading of the text equals the
        // expected int, that is, when no saturation took place. For example, "2147483648" reads as
        // 2147483648, which differs from the expected largest int, so it is skipped. "-2147483648"
        // matches smallest and is compared.
        if (juce::String (c.text).getLargeIntValue() == (juce::int64) c.expected)
        {
            EXPECT_EQ (XmlInputGuard::getIntAttribute (element, "ID"), element.getIntAttribute ("ID")) << "in range it reads as JUCE reads it";
        }
    }

    // A missing attribute yields the default that is passed in, here 42.
    EXPECT_EQ (XmlInputGuard::getIntAttribute (juce::XmlElement ("e"), "ID", 42), 42);
}
