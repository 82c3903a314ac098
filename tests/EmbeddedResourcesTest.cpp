/*
 * Checks the data compiled into the program against the files in the source tree's resources
 * folder, using getEmbeddedResource. A table of 24 entries pairs each resource name with its file
 * name and kind. The first test compares each entry's bytes, the zero after it and its leading
 * bytes per kind, and the second requires that the table and the folder hold exactly the same
 * files. The last three probe the lookup itself: names that must miss, names that collide by hash,
 * and the text of the lookup source generated in the build folder.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "core/EmbeddedResources.h"

#include <algorithm>
#include <cstring>

namespace
{
// Selects which content check the first test runs on an entry once its bytes match the file.
enum class Kind
{
    xml,
    html,
    png,
    jpeg
};

struct Entry
{
    // The key passed to getEmbeddedResource; it must equal resourceNameOf (fileName), which the
    // first test checks for every file found on disk.
    const char* resourceName;
    const char* fileName;
    Kind kind;
};

// The 24 files carried inside the program.
const Entry kEntries[] = {
    { "MainUI_xml", "MainUI.xml", Kind::xml },
    { "FactoryBank_xml", "FactoryBank.xml", Kind::xml },
    { "help_htm", "help.htm", Kind::html },
    { "KQ_bg_png", "KQ_bg.png", Kind::png },
    { "KQ_16_png", "KQ_16.png", Kind::png },
    { "KQ_8_png", "KQ_8.png", Kind::png },
    { "KQ_4_png", "KQ_4.png", Kind::png },
    { "KQ_IV_png", "KQ_IV.png", Kind::png },
    { "KQ_s_png", "KQ_s.png", Kind::png },
    { "KQ_m_png", "KQ_m.png", Kind::png },
    { "KQ_v_png", "KQ_v.png", Kind::png },
    { "menu_png", "menu.png", Kind::png },
    { "add_w64_png", "add_w64.png", Kind::png },
    { "arrow_left_w128_png", "arrow_left_w128.png", Kind::png },
    { "arrow_right_w128_png", "arrow_right_w128.png", Kind::png },
    { "text_w256_png", "text_w256.png", Kind::png },
    { "gears_w128_png", "gears_w128.png", Kind::png },
    { "cancel_w128_png", "cancel_w128.png", Kind::png },
    { "search_w256_png", "search_w256.png", Kind::png },
    { "drawbars_jpg", "drawbars.jpg", Kind::jpeg },
    { "effects_jpg", "effects.jpg", Kind::jpeg },
    { "text_b256_png", "text_b256.png", Kind::png },
    { "del_w64_png", "del_w64.png", Kind::png },
    { "icon1024_png", "icon1024.png", Kind::png },
};

// Resolved from KESTRUM_SOURCE_DIR, so the tests read the files of the source tree rather than any
// copy next to the test binary.
juce::File resourcesFolder()
{
    return juce::File (KESTRUM_SOURCE_DIR).getChildFile ("resources");
}

/** The resource name of a file name: "." becomes "_", "-" is removed. */
juce::String resourceNameOf (const juce::String& fileName)
{
    // For example, "arrow_left_w128.png" gives "arrow_left_w128_png", and a name such as "a-b.png"
    // would give "ab_png".
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}

// Returns true only when data holds at least as many bytes as the prefix and each leading byte
// matches; comparing as unsigned char lets prefix bytes above 0x7f match.
bool startsWithBytes (const char* data, int size, std::initializer_list<unsigned char> bytes)
{
    // Without this check a short entry would be read past its end.
    if (size < (int) bytes.size())
        return false;

    int i = 0;
    for (auto b : bytes)
        if ((unsigned char) data[i++] != b)
            return false;

    return true;
}
} // namespace

TEST (EmbeddedResources, EveryEntryPresentInResourcesIsEmbeddedWholeWithATrailingZero)
{
    int checked = 0;

    for (const auto& entry : kEntries)
    {
        SCOPED_TRACE (entry.fileName);
        const auto file = resourcesFolder().getChildFile (entry.fileName);

        // Files missing from disk are skipped here; the next test is the one that reports them.
        if (! file.existsAsFile())
            continue;

        EXPECT_EQ (resourceNameOf (entry.fileName), juce::String (entry.resourceName));

        juce::MemoryBlock content;
        ASSERT_TRUE (file.loadFileAsData (content));

        // Starts at -1 so that a lookup which never writes size fails the size check below.
        int size = -1;
        const auto* data = getEmbeddedResource (entry.resourceName, size);
        ASSERT_NE (data, nullptr);
        ASSERT_EQ ((size_t) size, content.getSize());
        EXPECT_EQ (std::memcmp (data, content.getData(), content.getSize()), 0);
        // Reads one byte past the entry, so the lookup must keep a zero there for text entries to
        // be usable as C strings.
        EXPECT_EQ (data[size], 0) << "the byte after the entry must be zero";

        switch (entry.kind)
        {
            case Kind::png:
                EXPECT_TRUE (startsWithBytes (data, size, { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }));
                break;
            case Kind::jpeg:
                EXPECT_TRUE (startsWithBytes (data, size, { 0xff, 0xd8, 0xff }));
                break;
            case Kind::xml:
                EXPECT_TRUE (juce::String (data).startsWith ("<?xml "));
                // strlen equal to size shows there is no zero byte inside the text, so nothing is
                // cut short when it is read as a C string.
                EXPECT_EQ (std::strlen (data), (size_t) size) << "a text entry reads as a zero-terminated text";
                break;
            case Kind::html:
                EXPECT_EQ (std::strlen (data), (size_t) size) << "a text entry reads as a zero-terminated text";
                break;
        }

        ++checked;
    }

    // The counter keeps the test from passing when every entry is skipped because no file was
    // found.
    EXPECT_GE (checked, 1) << "FactoryBank.xml is always in resources/";
}

TEST (EmbeddedResources, AllTwentyFourFilesAreEmbedded)
{
    // Checks both directions: every table entry must exist on disk, and every entry must resolve
    // to a non-empty block.
    for (const auto& entry : kEntries)
        EXPECT_TRUE (resourcesFolder().getChildFile (entry.fileName).existsAsFile()) << entry.fileName;

    for (const auto& entry : kEntries)
    {
        int size = 0;
        EXPECT_NE (getEmbeddedResource (entry.resourceName, size), nullptr) << entry.resourceName;
        EXPECT_GT (size, 0) << entry.resourceName;
    }

    // Every file in resources/ is embedded, so nothing else may lie there.
    for (const auto& file : resourcesFolder().findChildFiles (juce::File::findFiles, false))
    {
        // findChildFiles with false does not recurse, so only files directly in resources/ are
        // compared against the table.
        const auto name = file.getFileName();
        EXPECT_TRUE (std::any_of (std::begin (kEntries), std::end (kEntries), [&] (const Entry& e) { return name == e.fileName; }))
            << name << " is not one of the 24 embedded files";
    }
}

TEST (EmbeddedResources, UnknownNamesGiveNothing)
{
    const char* const names[] = {
        "FactoryBank.xml", // the file name, not the resource name
        "factorybank_xml", // letter case counts
        "FACTORYBANK_XML",
        "FactoryBank_xm",
        "FactoryBank_xml ",
        "",
        nullptr,
    };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // Preset to a non-zero value so the check below proves that a miss clears size, including
        // for the empty and the null name.
        int size = 1234;
        EXPECT_EQ (getEmbeddedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

// The lookup compares hashes only (h = h * 31 + b over the name's bytes taken as
// signed values, modulo 2^32), so a different name with the same hash finds the
// same entry. "FactoryBank_xml" ends in 'm' 'l': 31 * 'm' + 'l' = 3487.
TEST (EmbeddedResources, LookupIsByThirtyOneMultiplierHashOverSignedBytes)
{
    // The pointer and size of the real entry, to which each colliding name must resolve.
    int expectedSize = 0;
    const auto* factoryBank = getEmbeddedResource ("FactoryBank_xml", expectedSize);
    ASSERT_NE (factoryBank, nullptr);

    // 31 * 'n' + 'M' = 31 * 110 + 77 = 3487.
    int size = 0;
    EXPECT_EQ (getEmbeddedResource ("FactoryBank_xnM", size), factoryBank);
    EXPECT_EQ (size, expectedSize);

    // 31 * 'q' + (0xF0 - 256) = 3503 - 16 = 3487, only when the byte is taken as
    // negative; as an unsigned byte it would give 3743.
    size = 0;
    EXPECT_EQ (getEmbeddedResource ("FactoryBank_xq\xF0", size), factoryBank);
    EXPECT_EQ (size, expectedSize);

    // 31 * 'l' + 0x8B = 3487 only for an unsigned byte; taken as signed it is
    // 3348 - 117 = 3231, so this name finds nothing.
    EXPECT_EQ (getEmbeddedResource ("FactoryBank_xl\x8B", size), nullptr);
    // size was set to expectedSize by the previous lookup, so zero here shows that the miss reset
    // it.
    EXPECT_EQ (size, 0);
}

// The generated lookup of the build: hashes of the names with the published
// examples, sizes of our own files, no text comparison in the lookup.
TEST (EmbeddedResources, GeneratedLookupCarriesThePublishedHashes)
{
    // Reads every generated BinaryData source in the build folder and joins them, since the lookup
    // may lie in any one of them.
    const auto generatedFolder = juce::File (KESTRUM_BINARY_DIR).getChildFile ("juce_binarydata_KestrumData/JuceLibraryCode");
    juce::String generated;
    for (const auto& file : generatedFolder.findChildFiles (juce::File::findFiles, false, "BinaryData*.cpp"))
        generated << file.loadFileAsString();

    ASSERT_TRUE (generated.contains ("getNamedResource")) << generatedFolder.getFullPathName();

    // Keeps only the function body, from its opening brace up to the first line that starts with a
    // closing brace.
    const auto lookup = generated.fromFirstOccurrenceOf ("const char* getNamedResource (const char* resourceNameUTF8, int& numBytes)\n{", false, false)
                            .upToFirstOccurrenceOf ("\n}", false, false);
    // Where char is signed, a byte such as 0xF0 is -16, and converting it to unsigned int gives
    // -16 modulo 2^32, which is the signed-byte hashing the collision test relies on.
    EXPECT_TRUE (lookup.contains ("hash = 31 * hash + (unsigned int) *resourceNameUTF8++;"));
    // No string comparison means a match on the hash alone returns the entry, as the collision
    // test expects.
    EXPECT_FALSE (lookup.contains ("strcmp"));

    const struct
    {
        const char* resourceName;
        const char* fileName;
        juce::int32 hash;
    } examples[] = {
        { "MainUI_xml", "MainUI.xml", -1819569403 },
        { "help_htm", "help.htm", -789443869 },
        { "FactoryBank_xml", "FactoryBank.xml", -512152930 },
    };

    for (const auto& example : examples)
    {
        const auto file = resourcesFolder().getChildFile (example.fileName);
        if (! file.existsAsFile())
            continue;

        // The negative hash is printed as its unsigned 32-bit value in eight hex digits, and the
        // size comes from the file on disk, so the generated source must match the current file.
        const auto caseLine = "case 0x" + juce::String::toHexString ((juce::uint32) example.hash).paddedLeft ('0', 8)
                              + ":  numBytes = " + juce::String (file.getSize()) + "; return " + example.resourceName + ";";
        EXPECT_TRUE (lookup.contains (caseLine)) << caseLine;
    }
}
