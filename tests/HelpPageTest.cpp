// The user's manual "help.htm": only the tags the manual viewer renders, plain
// ASCII without entities, its sections and pictures in order, and a MIDI
// control map that agrees with the parameter table.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "EmbeddedFileTable.h"
#include "core/EmbeddedResources.h"
#include "core/ParameterSpec.h"

namespace
{
/** One piece of the page: a tag (the text between "<" and ">") or a run of text. */
struct Token
{
    bool isTag = false;
    juce::String text;
};

/** Splits the page into tags and text runs; fails the test on a "<" or ">" out of place. */
std::vector<Token> tokenise (const juce::String& page)
{
    // A scanner with two states: outside a tag, characters gather into a text run; after "<", they
    // gather into the tag's text.
    std::vector<Token> tokens;
    juce::String current;
    bool inTag = false;

    for (auto c : page)
    {
        // A "<" ends any text run that is gathering. An empty run between two tags is dropped, so
        // two adjacent tags yield no empty text token.
        if (c == '<')
        {
            EXPECT_FALSE (inTag) << "\"<\" inside a tag near: " << current;
            if (current.isNotEmpty ())
                tokens.push_back ({false, current});
            current.clear ();
            inTag = true;
        }
        else if (c == '>')
        {
            EXPECT_TRUE (inTag) << "\">\" outside a tag near: " << current;
            // The tag token holds the text between the brackets without them. "<>" gives an empty
            // tag, which the tag-list test later rejects.
            tokens.push_back ({true, current});
            current.clear ();
            inTag = false;
        }
        else
        {
            // Every other character is kept, newlines included, so text runs hold the page's white
            // space as written.
            current << juce::String::charToString (c);
        }
    }

    EXPECT_FALSE (inTag) << "the page ends inside a tag";
    // Text after the last ">" forms the final token.
    if (current.isNotEmpty ())
        tokens.push_back ({false, current});

    return tokens;
}

/** The value of name="..." in an img tag, or an empty text. */
juce::String attributeValue (const juce::String& tag, const juce::String& name)
{
    // The leading space keeps a name from matching the tail of a longer attribute name. For
    // example, " src=\"" does not match inside "xsrc=\"".
    const auto start = tag.indexOf (" " + name + "=\"");
    if (start < 0)
        return {};
    // For the tag img src="a.png" with the name src, start is 3. The value begins at 3 + 3 + 3 =
    // 9, skipping the space, the name, '=' and the opening quote, and it runs to the closing
    // quote, giving "a.png".
    return tag.substring (start + name.length () + 3).upToFirstOccurrenceOf ("\"", false, false);
}

// The content that follows one h2 or h4 heading, up to the next heading.
struct Section
{
    juce::String heading;
    juce::String text;                   // all text of the section, tags removed
    std::vector<juce::String> listItems; // text of every li, tags removed, white space folded
};

class HelpPage : public ::testing::Test
{
protected:
    void SetUp () override
    {
        bytes = kestrum::test::loadResourceFile ("help.htm");
        ASSERT_GT (bytes.getSize (), 0u) << "resources/help.htm is missing or empty";
        page = bytes.toString ();
        // A malformed "<" or ">" fails the test inside tokenise, but the tokens found so far are
        // still used below.
        tokens = tokenise (page);

        // Sections start at every h2 or h4 heading.
        for (size_t i = 0; i < tokens.size (); ++i)
        {
            const auto& token = tokens[i];
            // The heading's text is gathered up to the next closing heading tag, which is any tag
            // starting with "/h". Inner tags such as b are dropped. The loop leaves i on that
            // closing tag, and the for's ++i moves past it.
            if (token.isTag && (token.text == "h2" || token.text == "h4"))
            {
                sections.push_back ({});
                for (++i; i < tokens.size () && ! (tokens[i].isTag && tokens[i].text.startsWith ("/h")); ++i)
                    if (! tokens[i].isTag)
                        sections.back ().heading << tokens[i].text;
                sections.back ().heading = sections.back ().heading.trim ();
                continue;
            }

            // Text before the first heading belongs to no section.
            if (sections.empty ())
                continue;

            // An li gathers its text without advancing i. The outer loop still walks the same
            // tokens afterwards, so list text lands in the section text as well.
            if (! token.isTag)
                sections.back ().text << token.text;
            else if (token.text == "li")
            {
                juce::String item;
                // An li without a matching "/li" takes all the text up to the end of the page.
                for (size_t j = i + 1; j < tokens.size () && ! (tokens[j].isTag && tokens[j].text == "/li"); ++j)
                    if (! tokens[j].isTag)
                        item << tokens[j].text;
                sections.back ().listItems.push_back (fold (item));
            }
        }
    }

    static juce::String fold (const juce::String& text)
    {
        // Splits on spaces, newlines and tabs, and rejoins the words with single spaces. For
        // example, "  Global\n  Tuning " becomes "Global Tuning".
        return juce::StringArray::fromTokens (text, " \n\t", {}).joinIntoString (" ").trim ();
    }

    // Finds the first section whose trimmed heading matches exactly, or returns null.
    const Section* findSection (const juce::String& heading) const
    {
        for (auto& section : sections)
            if (section.heading == heading)
                return &section;
        return nullptr;
    }

    juce::MemoryBlock bytes;
    juce::String page;
    std::vector<Token> tokens;
    std::vector<Section> sections;
};
} // namespace

TEST_F (HelpPage, IsPlainAsciiWithoutEntitiesAndMatchesTheEmbeddedCopy)
{
    auto* data = static_cast<const unsigned char*> (bytes.getData ());
    // Only LF and the printable range 0x20 to 0x7E pass. CR, tab and any byte of 0x80 or above
    // fail the test at its offset.
    for (size_t i = 0; i < bytes.getSize (); ++i)
        ASSERT_TRUE (data[i] == '\n' || (data[i] >= 0x20 && data[i] < 0x7f))
            << "byte " << int (data[i]) << " at offset " << i;

    // The viewer takes everything from "&" to the next ";" as an entity name.
    EXPECT_EQ (page.indexOfChar ('&'), -1);

    int size = -1;
    // Looks the page up by its resource name and fills size with its length in bytes.
    auto* embedded = getEmbeddedResource ("help_htm", size);
    ASSERT_NE (embedded, nullptr) << "help.htm is not embedded";
    ASSERT_EQ (size_t (size), bytes.getSize ());
    EXPECT_EQ (std::memcmp (embedded, bytes.getData (), bytes.getSize ()), 0);
    // The embedded copy must carry a zero byte just past its data.
    EXPECT_EQ (embedded[size], 0);
}

TEST_F (HelpPage, UsesOnlyTheRenderedTagsAndClosesWhatItOpens)
{
    // The matching is exact, so a listed tag with attributes, extra spaces or upper case is
    // refused.
    const juce::StringArray plainTags{"h2", "/h2", "h4", "/h4", "ul", "/ul", "li", "/li", "b", "/b", "i", "/i", "br"};
    std::map<juce::String, int> open;

    for (auto& token : tokens)
    {
        if (! token.isTag)
            continue;

        const auto& tag = token.text;
        if (tag.startsWith ("img "))
        {
            // img with src and an optional width, nothing else.
            const auto src = attributeValue (tag, "src");
            const auto width = attributeValue (tag, "width");
            // The tag is rebuilt in its only allowed form: src first, then an optional width, both
            // in double quotes with single spaces. Any other attribute, order or quoting makes the
            // comparison fail.
            juce::String rebuilt = "img src=\"" + src + "\"";
            if (tag.contains ("width"))
                rebuilt << " width=\"" << width << "\"";
            EXPECT_EQ (tag, rebuilt);
            EXPECT_TRUE (width.isEmpty () || width.containsOnly ("0123456789")) << tag;
            continue;
        }

        ASSERT_TRUE (plainTags.contains (tag)) << "tag <" << tag << "> is not rendered by the manual viewer";

        if (tag == "br")
            continue;

        // Bold and italic toggle in the viewer: an unmatched close would switch them on.
        if (tag.startsWith ("/"))
        {
            // open holds 0 or 1 for each tag name. A close needs an open tag of its name, and an
            // open needs that name to be closed, so nesting a tag inside itself, such as b within
            // b, fails.
            const auto name = tag.substring (1);
            EXPECT_EQ (open[name], 1) << "<" << tag << "> without <" << name << ">";
            open[name] = 0;
        }
        else
        {
            EXPECT_EQ (open[tag], 0) << "<" << tag << "> opened twice";
            open[tag] = 1;
            if (tag == "li")
            {
                // An li must sit inside an open ul. Since ul cannot nest either, lists are one
                // level deep.
                EXPECT_EQ (open["ul"], 1) << "a list item outside a list";
            }
        }
    }

    // At the end of the page, every tag that was opened must have been closed.
    for (auto& [name, depth] : open)
        EXPECT_EQ (depth, 0) << "<" << name << "> is never closed";
}

TEST_F (HelpPage, SectionsFollowInTheirOrder)
{
    std::vector<juce::String> headings;
    for (auto& section : sections)
        headings.push_back (section.heading);

    const std::vector<juce::String> expected{"Kestrum User's Manual",     "Main features",   "MAIN SCREEN",
                                             "GLOBAL AND SOUND SETTINGS", "Global Settings", "Extra Sound Parameters",
                                             "Midi Control Map"};
    EXPECT_EQ (headings, expected);

    // The page opens with its level-2 title; every other heading is level 4.
    ASSERT_FALSE (tokens.empty ());
    EXPECT_TRUE (tokens.front ().isTag && tokens.front ().text == "h2");
    // The first and last "<h2>" are at the same place, so the page has exactly one.
    EXPECT_EQ (page.indexOf ("<h2>"), page.lastIndexOf ("<h2>"));

    // The run-in heading of the introduction, and the lists the sections carry.
    ASSERT_EQ (sections.size (), expected.size ());
    EXPECT_TRUE (page.contains ("<b>Background.</b>"));
    EXPECT_GE (sections[1].listItems.size (), 11u) << "main features";
    EXPECT_FALSE (sections[4].listItems.empty ());
    EXPECT_FALSE (sections[5].listItems.empty ());
}

TEST_F (HelpPage, PicturesAreEmbeddedFilesInTheirOrderAndWidths)
{
    // Pairs of src and width in page order. The width is empty when the tag has none, as for
    // effects.jpg.
    std::vector<std::pair<juce::String, juce::String>> pictures;
    for (auto& token : tokens)
        if (token.isTag && token.text.startsWith ("img "))
            pictures.emplace_back (attributeValue (token.text, "src"), attributeValue (token.text, "width"));

    for (auto& [src, width] : pictures)
        EXPECT_TRUE (kestrum::test::isEmbeddedFileName (src)) << src;

    // effects.jpg is shown at its own width.
    const std::vector<std::pair<juce::String, juce::String>> expected{{"add_w64.png", "32"},
                                                                      {"menu.png", "32"},
                                                                      {"drawbars.jpg", "500"},
                                                                      {"effects.jpg", ""},
                                                                      {"gears_w128.png", "32"}};
    EXPECT_EQ (pictures, expected);

    // All of them belong to the MAIN SCREEN section.
    const auto mainScreen = page.indexOf ("<h4>MAIN SCREEN</h4>");
    // Looks for the first h4 after the MAIN SCREEN heading. Every image must lie between the two.
    const auto nextSection = page.indexOf (mainScreen + 1, "<h4>");
    ASSERT_GE (mainScreen, 0);
    EXPECT_GT (page.indexOf ("<img "), mainScreen);
    EXPECT_LT (page.lastIndexOf ("<img "), nextSection);
}

TEST_F (HelpPage, ListsNameTheControlsTheyDescribe)
{
    auto* mainScreen = findSection ("MAIN SCREEN");
    auto* globalSettings = findSection ("Global Settings");
    auto* extra = findSection ("Extra Sound Parameters");
    ASSERT_NE (mainScreen, nullptr);
    ASSERT_NE (globalSettings, nullptr);
    ASSERT_NE (extra, nullptr);

    // Matches by prefix on the folded items, so an item that names the control and then goes on to
    // describe it still counts.
    auto listed = [] (const Section& section, const juce::String& name)
    {
        for (auto& item : section.listItems)
            if (item.startsWith (name))
                return true;
        return false;
    };

    // The File menu's items and the captions of the eight effect sliders, as the layout shows them.
    for (auto* name : {"Initialize Program", "Delete Program", "Reload Factory Bank", "User's Manual", "About",
                       "DELAY LEVEL", "TIME", "REPEAT", "SPREAD", "REVERB LEVEL", "DECAY", "DAMP", "SIZE"})
        EXPECT_TRUE (listed (*mainScreen, name)) << name;

    for (auto* name : {"16'", "8'", "4'", "IV"})
        EXPECT_TRUE (listed (*mainScreen, name)) << name;

    for (auto* name : {"Global Tuning", "MIDI Channel", "Receive Program Change", "Receive Control Change"})
        EXPECT_TRUE (listed (*globalSettings, name)) << name;

    // The first item of Global Settings must give both tuning bounds.
    for (auto* text : {"A = 430 Hz", "A = 450 Hz"})
        EXPECT_TRUE (globalSettings->listItems[0].contains (text)) << text;
    EXPECT_TRUE (listed (*globalSettings, "MIDI Channel") && globalSettings->listItems[1].contains ("OMNI"));

    for (auto* name : {"Vibrato Rate", "Vibrato Depth", "Leakage", "Key Click", "Pedal"})
        EXPECT_TRUE (listed (*extra, name)) << name;
    EXPECT_TRUE (extra->text.contains ("Device Settings"));
    // This checks the whole text of the section, which includes the text of its list items.
    EXPECT_TRUE (mainScreen->text.contains ("1 ms") && mainScreen->text.contains ("half a second"));
}

TEST_F (HelpPage, MidiControlMapAgreesWithTheParameterTable)
{
    auto* map = findSection ("Midi Control Map");
    ASSERT_NE (map, nullptr);

    std::vector<int> numbers;
    for (auto& item : map->listItems)
    {
        ASSERT_TRUE (item.startsWith ("CC#")) << item;
        // getIntValue reads the digits after "CC#", and the name is whatever follows the first
        // colon, trimmed.
        const auto number = item.substring (3).getIntValue ();
        const auto name = item.fromFirstOccurrenceOf (":", false, false).trim ();
        // Rebuilding the item from the number and the name refuses forms such as "CC# 7", "CC#07"
        // or a colon with no single space after it.
        EXPECT_EQ (item, "CC#" + juce::String (number) + ": " + name);

        int row = -1;
        // If several specs share a number, the last one wins. A midiCC that appears in no spec
        // leaves row at -1.
        for (int i = 0; i < kNumParameters; ++i)
            if (kParameterSpecs[size_t (i)].midiCC == number)
                row = i;

        ASSERT_GE (row, 0) << "CC#" << number << " drives no parameter";
        EXPECT_EQ (name, kParameterSpecs[size_t (row)].name) << "CC#" << number;
        numbers.push_back (number);
    }

    // Every controller of the table, once each, in the published order.
    const std::vector<int> expected{7, 11, 12, 13, 14, 15, 16, 17, 31, 93, 40, 41, 42, 91, 43, 44, 45};
    EXPECT_EQ (numbers, expected);

    int controlled = 0;
    for (auto& spec : kParameterSpecs)
        if (spec.midiCC >= 0)
            ++controlled;
    // Only specs with a midiCC of 0 or above are counted as controlled. Their count must equal the
    // number of listed items.
    EXPECT_EQ (size_t (controlled), numbers.size ());

    // No controller number is named anywhere else on the page.
    int mentions = 0;
    // Steps one character past each hit, so every occurrence of "CC#" on the page is counted once.
    for (int i = page.indexOf ("CC#"); i >= 0; i = page.indexOf (i + 1, "CC#"))
        ++mentions;
    EXPECT_EQ (size_t (mentions), numbers.size ());
}
