// Settings files: what juce::PropertiesFile wrote reads as it reads it, in all
// three of its forms; what is written is what it writes and every value reads
// back unchanged, by this class and by juce::PropertiesFile; a file that is
// refused is kept aside under a name of its own, never over an earlier one;
// saves come after the delay and at the end, and a full disk keeps the previous
// file whole.

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include "DamagedSettingsFiles.h"
#include "ScopedNoFreeFileDescriptors.h"
#include "ScopedSmallFileSystem.h"
#include "TestSupport.h"
#include "core/GuardedFile.h"
#include "core/SettingsFile.h"
#include "core/XmlInputGuard.h"

#include <sys/mount.h>
#include <thread>

using namespace kestrum::test;

namespace
{
// The load's result is ignored, and a file that cannot be opened leaves the block empty.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** The keys and values in their order, for messages and comparisons. */
juce::String describe (const juce::StringPairArray& pairs)
{
    // One key=value line per pair, in stored order. Each value is cut to 80 characters, so values
    // such as 200000 repetitions of "long " keep failure messages short; the duplicate-key check
    // compares this text exactly.
    juce::String text;
    for (int i = 0; i < pairs.size(); ++i)
        text << pairs.getAllKeys()[i] << "=" << pairs.getAllValues()[i].substring (0, 80) << "\n";
    return text;
}

void expectSamePairs (const juce::StringPairArray& ours, const juce::StringPairArray& expected)
{
    // Keys and values are compared as ordered arrays, so a reader that kept the right pairs in
    // another order fails too.
    EXPECT_EQ (ours.getAllKeys(), expected.getAllKeys()) << describe (ours) << "---\n" << describe (expected);
    EXPECT_EQ (ours.getAllValues(), expected.getAllValues()) << describe (ours) << "---\n" << describe (expected);
}

juce::PropertiesFile::Options jucesOptions (juce::PropertiesFile::StorageFormat format)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    // A negative delay keeps JUCE's file from saving by itself, so the tests decide when it
    // writes. Keys stay case-sensitive.
    options.millisecondsBeforeSaving = -1;
    options.ignoreCaseOfKeyNames = false;
    return options;
}

/** A device setup as the audio device manager stores it. */
std::unique_ptr<juce::XmlElement> deviceSetup()
{
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    // The euro sign, ampersand and angle brackets exercise encoding and escaping of attribute
    // text.
    setup->setAttribute ("audioOutputDeviceName", juce::String (juce::CharPointer_UTF8 ("system \xe2\x82\xac & <out>")));
    setup->setAttribute ("audioDeviceRate", 48000.0);
    setup->createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:1,0,0");
    return setup;
}

/** Settings as the program stores them, and values of other hands. */
void storeTypicalSettings (juce::PropertySet& settings)
{
    // 3000 bytes where byte i is i × 7 truncated to char. Because 7 and 256 share no factor, every
    // byte value appears, and the result is a long base64 string.
    juce::MemoryBlock state (3000);
    for (size_t i = 0; i < state.getSize(); ++i)
        state[i] = (char) (i * 7);

    // One value of each kind: an XML element, a bool, integers including a negative one, a number
    // kept as text, strings with tabs, line breaks, a control character, quotes and markup, and an
    // empty string.
    settings.setValue ("audioSetup", deviceSetup().get());
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("filterState", state.toBase64Encoding());
    settings.setValue ("windowX", -250);
    settings.setValue ("windowY", 80);
    settings.setValue ("MidiChannel", "17");
    settings.setValue ("text", juce::String (juce::CharPointer_UTF8 ("a\tb\r\nc \xe2\x82\xac <&> \"q\" 'a' \x01 end ")));
    settings.setValue ("empty", juce::String());
    settings.setValue ("mixed", "<m a=\"1\">text <b/> more</m>");
}
} // namespace

TEST (SettingsFile, FilesOfJucesPropertiesFileReadAsItReadsThemInEachForm)
{
    TemporaryFolder temp;
    const auto file = temp.getFolder().getChildFile ("Kestrum.settings");

    // Each of JUCE's three storage formats is written by JUCE and then read by both classes.
    for (const auto format : { juce::PropertiesFile::storeAsXML, juce::PropertiesFile::storeAsBinary,
                               juce::PropertiesFile::storeAsCompressedBinary })
    {
        SCOPED_TRACE ((int) format);
        // Deleted first, so each format starts from no file.
        file.deleteFile();
        {
            juce::PropertiesFile written (file, jucesOptions (format));
            storeTypicalSettings (written);
            // A string that looks like XML, but not as JUCE would write it.
            written.setValue ("not canonical", "<a  b='1'/>");
            ASSERT_TRUE (written.save());
        }

        juce::PropertiesFile juces (file, jucesOptions (format));
        // Nine typical settings plus the one above make 10, so JUCE itself must have read them all
        // for the comparison to mean anything.
        ASSERT_GE (juces.getAllProperties().size(), 10);

        // The second argument is the delay before saving, in milliseconds, as the timing test
        // below shows.
        SettingsFile ours (file, -1);
        expectSamePairs (ours.getAllProperties(), juces.getAllProperties());
        // Nothing was refused, so no kept-aside file is named.
        EXPECT_EQ (ours.getKeptAsideFile(), juce::File());

        const auto setup = ours.getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        // false: attribute order must match too, not only the attributes.
        EXPECT_TRUE (setup->isEquivalentTo (deviceSetup().get(), false));
    }
}

TEST (SettingsFile, WritesTheBytesOfJucesPropertiesFileAndItReadsEveryValueBackUnchanged)
{
    TemporaryFolder temp;
    const auto ourFile = temp.getFolder().getChildFile ("ours.settings");
    const auto jucesFile = temp.getFolder().getChildFile ("juces.settings");

    {
        // Both classes get the same settings in the same order and save them as XML.
        SettingsFile ours (ourFile, -1);
        juce::PropertiesFile juces (jucesFile, jucesOptions (juce::PropertiesFile::storeAsXML));
        storeTypicalSettings (ours);
        storeTypicalSettings (juces);
        ASSERT_TRUE (ours.save());
        ASSERT_TRUE (juces.save());
    }

    // Compared as text, so any difference in escaping, layout or line endings fails.
    EXPECT_EQ (contentOf (ourFile).toString(), contentOf (jucesFile).toString());

    // Odd values too: each reads back as it was, by this class and by JUCE's.
    juce::String tooManyElements, manyNames;
    for (int i = 0; i < SettingsFile::maxMarkup; ++i)
        tooManyElements << "<e/>";
    for (int i = 0; i < 5000; ++i)
        manyNames << "<n" << i << "/>";

    // Values that a reader might take for XML, or that sit at or past the XML limits, must still
    // come back as the same strings from both readers.
    const juce::String values[] = {
        "<a  b='1'/>",                                  // XML, but not as JUCE writes it
        "<m>text<!-- c --></m>",                        // a comment
        "<a>t<b><c/></b></a>",                          // what JUCE's writer cannot put on one line
        " <a/>",                                        // white space first
        "<a/>junk",                                     // something after the element
        "<!DOCTYPE a><a/>",                             // a document type
        "<a>" + tooManyElements + "</a>",               // more markup than a file may hold
        "<a>" + manyNames + "</a>",                     // thousands of names
        juce::String::repeatedString ("<a>", XmlInputGuard::maxDepth - 2) + juce::String::repeatedString ("</a>", XmlInputGuard::maxDepth - 2),
        juce::String::repeatedString ("<a>", XmlInputGuard::maxDepth - 1) + juce::String::repeatedString ("</a>", XmlInputGuard::maxDepth - 1),
        juce::String::repeatedString ("<a>", 20000) + juce::String::repeatedString ("</a>", 20000),
        "&lt;not&gt; &amp;#1; \t\r\n",
        juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80 \xef\xbf\xbf")),
        juce::String::repeatedString ("long ", 200000),
    };

    // The expected pairs are taken from the object after setValue, so the check covers the save
    // and the fresh read that follow.
    juce::StringPairArray stored;
    {
        SettingsFile ours (ourFile, -1);
        // Keys odd0 to odd13, one per value.
        for (int i = 0; i < (int) std::size (values); ++i)
            ours.setValue ("odd" + juce::String (i), values[i]);
        stored = ours.getAllProperties();
        ASSERT_TRUE (ours.save());
    }

    // A fresh object reads the saved file, then JUCE's reader reads the same bytes.
    SettingsFile ours (ourFile, -1);
    expectSamePairs (ours.getAllProperties(), stored);
    juce::PropertiesFile juces (ourFile, jucesOptions (juce::PropertiesFile::storeAsXML));
    expectSamePairs (juces.getAllProperties(), stored);
}

TEST (SettingsFile, EachFormIsReadStrictlyWithinTheLimits)
{
    // atKeyLimit holds exactly maxKeys pairs, k0, k1 and so on, and pastKeyLimit holds one more.
    const auto key = [] (int i) { return "k" + juce::String (i); };
    SettingsPairs atKeyLimit, pastKeyLimit;
    for (int i = 0; i < SettingsFile::maxKeys; ++i)
        atKeyLimit.push_back ({ key (i), "v" });
    pastKeyLimit = atKeyLimit;
    pastKeyLimit.push_back ({ "one more", "v" });

    const auto longestKey = juce::String::repeatedString ("k", SettingsFile::maxKeyLength);
    const auto binaryOfOne = propertiesBinary ({ { "k", "v" } });
    auto truncatedCompressed = propertiesCompressed (atKeyLimit);
    // Only half of the compressed bytes remain, so the stream ends midway.
    truncatedCompressed.setSize (truncatedCompressed.getSize() / 2);
    auto corruptCompressed = propertiesCompressed ({ { "k", "v" } });
    // XOR with 0x55 flips four bits of byte 6, which damages the compressed stream without
    // changing its length.
    static_cast<char*> (corruptCompressed.getData())[6] ^= 0x55;

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        // -1 means parse must refuse; any other value is the number of pairs it must return.
        int expectedKeys; // -1: refused
    } cases[] = {
        { "XML at the key limit", propertiesXml (atKeyLimit), SettingsFile::maxKeys },
        { "XML past the key limit", propertiesXml (pastKeyLimit), -1 },
        { "XML key at the length limit", propertiesXml ({ { longestKey, "v" } }), 1 },
        { "XML key past the length limit", propertiesXml ({ { longestKey + "k", "v" } }), -1 },
        { "XML tags of another case, as JUCE reads them", bytesOf ("<properties><value name=\"k\" val=\"v\"/></properties>"), 1 },
        { "XML duplicate key: the last value, in the first place", bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\" val=\"2\"/>"
                                                                            "<VALUE name=\"a\" val=\"3\"/></PROPERTIES>"), 2 },
        { "XML without a name, or of other tags", bytesOf ("<PROPERTIES><VALUE val=\"1\"/><OTHER name=\"b\"/>text</PROPERTIES>"), 0 },
        { "XML value JUCE writes on one line: an element after text", bytesOf ("<PROPERTIES><VALUE name=\"k\"><a>t<b x=\"1\">u</b>v<c/>w</a></VALUE></PROPERTIES>"), 1 },
        { "XML value JUCE cannot write on one line: an element in an element after text",
          bytesOf ("<PROPERTIES><VALUE name=\"k\"><a>t<b><c/></b></a></VALUE></PROPERTIES>"), -1 },
        { "XML value JUCE cannot write on one line: an element ending an element after text",
          bytesOf ("<PROPERTIES><VALUE name=\"k\"><a>t<b>u<c/></b></a></VALUE></PROPERTIES>"), -1 },
        { "XML value JUCE cannot write on one line: long attributes after text",
          bytesOf ("<PROPERTIES><VALUE name=\"k\"><a>t<b x=\"" + juce::String::repeatedString ("x", 60) + "\" y=\"1\"/></a></VALUE></PROPERTIES>"), -1 },
        { "XML value JUCE writes on one line: long attributes, but only the last",
          bytesOf ("<PROPERTIES><VALUE name=\"k\"><a>t<b y=\"1\" x=\"" + juce::String::repeatedString ("x", 60) + "\"/></a></VALUE></PROPERTIES>"), 1 },
        { "XML of another root", bytesOf ("<SETTINGS><VALUE name=\"k\" val=\"v\"/></SETTINGS>"), -1 },
        { "XML nested 5000 deep", bytesOf ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 5000) + "</PROPERTIES>"), -1 },
        { "XML past the markup limit", bytesOf ("<PROPERTIES>" + juce::String::repeatedString ("<!-- -->", SettingsFile::maxMarkup) + "</PROPERTIES>"), -1 },
        { "XML with a document type", bytesOf ("<!DOCTYPE PROPERTIES><PROPERTIES/>"), -1 },
        { "not XML", bytesOf ("MidiChannel=5"), -1 },
        { "binary at the key limit", propertiesBinary (atKeyLimit), SettingsFile::maxKeys },
        { "binary past the key limit", propertiesBinary (pastKeyLimit), -1 },
        { "binary key past the length limit", propertiesBinary ({ { longestKey + "k", "v" } }), -1 },
        { "binary without keys", bytesOf ("PROP") + bytesOf ({ 0, 0, 0, 0 }), 0 },
        { "binary empty key, skipped as JUCE skips it", propertiesBinary ({ { "", "x" }, { "k", "v" } }), 1 },
        { "binary count negative", bytesOf ("PROP") + bytesOf ({ 0xff, 0xff, 0xff, 0xff }), -1 },
        { "binary count beyond its keys", bytesOf ("PROP") + bytesOf ({ 2, 0, 0, 0 }) + bytesOf ("k") + bytesOf ({ 0 }) + bytesOf ("v") + bytesOf ({ 0 }), -1 },
        { "binary count below its keys", bytesOf ("PROP") + bytesOf ({ 0, 0, 0, 0 }) + bytesOf ("k") + bytesOf ({ 0 }), -1 },
        { "binary cut inside a value", juce::MemoryBlock (binaryOfOne.getData(), binaryOfOne.getSize() - 1), -1 },
        { "binary cut inside the count", bytesOf ("PROP") + bytesOf ({ 1, 0 }), -1 },
        { "binary not UTF-8", bytesOf ("PROP") + bytesOf ({ 1, 0, 0, 0 }) + bytesOf ("k") + bytesOf ({ 0, 0xc5, 0 }), -1 },
        { "compressed at the key limit", propertiesCompressed (atKeyLimit), SettingsFile::maxKeys },
        { "compressed, cut", truncatedCompressed, -1 },
        { "compressed, a damaged stream", corruptCompressed, -1 },
        { "compressed, nothing after the mark", bytesOf ("CPRP"), -1 },
        { "compressed past the size limit", compressedFileOfHugeValue (GuardedFile::maxFileBytes), -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // An exact-size copy, so a read past the end shows under the address sanitizer.
        juce::HeapBlock<char> exact (juce::jmax ((size_t) 1, c.bytes.getSize()));
        c.bytes.copyTo (exact.get(), 0, c.bytes.getSize());

        juce::StringPairArray pairs;
        // A pair left over from before. Every case expects its count without it, so parse must
        // clear the pairs first, including when it refuses.
        pairs.set ("left over", "x");
        const bool parsed = SettingsFile::parse (exact.get(), c.bytes.getSize(), pairs);
        EXPECT_EQ (parsed, c.expectedKeys >= 0);
        EXPECT_EQ (pairs.size(), juce::jmax (0, c.expectedKeys)) << describe (pairs);
    }

    // The duplicate case again, checked by text: the later value 3 replaces 1 in a's first place,
    // ahead of b.
    const auto duplicate = bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\" val=\"2\"/>"
                                    "<VALUE name=\"a\" val=\"3\"/></PROPERTIES>");
    juce::StringPairArray pairs;
    ASSERT_TRUE (SettingsFile::parse (duplicate.getData(), duplicate.getSize(), pairs));
    EXPECT_EQ (describe (pairs), "a=3\nb=2\n");
}

TEST (SettingsFile, ARefusedFileIsKeptAsideAndNoKeptFileIsEverReplaced)
{
    TemporaryFolder temp;
    const auto file = temp.getFolder().getChildFile ("Kestrum.settings");
    const auto kept = [&] (const char* suffix) { return temp.getFolder().getChildFile (juce::String ("Kestrum.settings") + suffix); };
    // XML whose root element is never closed.
    const auto damaged = bytesOf ("<PROPERTIES><VALUE name=\"windowX\" val=\"1\"/>");

    writeBytes (file, damaged);
    {
        // Constructing reads the file, refuses it and moves it aside whole, so no settings file is
        // left.
        SettingsFile settings (file, -1);
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        EXPECT_EQ (settings.getKeptAsideFile(), kept (".unreadable"));
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (contentOf (kept (".unreadable")), damaged);

        // The settings start empty, and are written as usual.
        settings.setValue ("windowX", 5);
        // Saving writes a new settings file, and the kept copy stays as it was.
        EXPECT_TRUE (settings.save());
    }
    EXPECT_EQ (contentOf (kept (".unreadable")), damaged);

    // A second damaged file goes beside the first; so does the copy of a file
    // whose value the owner refuses.
    const auto secondDamaged = bytesOf ("PROP");
    // The binary mark with no count after it.
    writeBytes (file, secondDamaged);
    // Construction keeps this file aside as .unreadable-2. Written again, the reload keeps the
    // next one as .unreadable-3, so the numbers only grow.
    SettingsFile second (file, -1);
    writeBytes (file, secondDamaged);
    EXPECT_EQ (second.reload(), SettingsFile::LoadResult::keptAside) << "and read again";
    EXPECT_EQ (second.getKeptAsideFile(), kept (".unreadable-3"));
    EXPECT_EQ (contentOf (kept (".unreadable-2")), secondDamaged);
    EXPECT_EQ (contentOf (kept (".unreadable-2")), secondDamaged);

    const auto withRefusedValue = propertiesXml ({ { "windowX", "7" }, { "filterState", "-1.A" } });
    writeBytes (file, withRefusedValue);
    // The third argument accepts or refuses each key and value. Refusing filterState drops that
    // value, keeps windowX, and still keeps a copy of the whole file aside.
    SettingsFile third (file, -1, [] (const juce::String& key, const juce::String&) { return key != "filterState"; });
    EXPECT_EQ (third.getAllProperties().size(), 1);
    EXPECT_EQ (third.getValue ("windowX"), "7");
    EXPECT_EQ (third.getKeptAsideFile(), kept (".unreadable-4"));
    EXPECT_EQ (contentOf (kept (".unreadable-4")), withRefusedValue);
    EXPECT_EQ (contentOf (file), withRefusedValue) << "the file stays until the next save";
    EXPECT_TRUE (third.save());
    EXPECT_EQ (contentOf (kept (".unreadable-4")), withRefusedValue) << "the save replaced the file, not the copy";

    // The earlier copies are still untouched after all of this.
    EXPECT_EQ (contentOf (kept (".unreadable")), damaged);
    EXPECT_EQ (contentOf (kept (".unreadable-2")), secondDamaged);

    // An empty file holds nothing to keep: it reads as missing.
    writeBytes (file, {});
    SettingsFile fourth (file, -1);
    EXPECT_EQ (fourth.reload(), SettingsFile::LoadResult::missing);
    EXPECT_FALSE (kept (".unreadable-5").exists());
}

TEST (SettingsFile, ARefusedFileThatCannotBeMovedIsNeverWrittenOver)
{
    // The point is the remount to read-only below, not the size.
    ScopedSmallFileSystem disk (256);

    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";

    // The damaged file is written while the mount is still writable.
    const auto file = disk.getFolder().getChildFile ("Kestrum.globals");
    const auto damaged = bytesOf ("<PROPERTIES>");
    writeBytes (file, damaged);
    const auto folder = disk.getFolder().getFullPathName();
    // Read-only from here on, so the damaged file can be neither moved aside nor replaced.
    ASSERT_EQ (::mount ("kestrum-test", folder.toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);

    {
        // With delay 0, setValue below also tries to write at once.
        SettingsFile settings (file, 0);
        // refused, not keptAside: the move failed, so getKeptAsideFile names nothing.
        EXPECT_EQ (settings.reload(), SettingsFile::LoadResult::refused) << "again";
        EXPECT_EQ (settings.getKeptAsideFile(), juce::File());
        settings.setValue ("MidiChannel", "5");
        EXPECT_EQ (settings.getValue ("MidiChannel"), "5") << "the settings live in memory";
        // The save must fail rather than write over a file it could not keep.
        EXPECT_FALSE (settings.save());
    }

    // Once the mount is writable again, the damaged bytes are found unchanged.
    ASSERT_EQ (::mount ("kestrum-test", folder.toRawUTF8(), "tmpfs", MS_REMOUNT, nullptr), 0);
    EXPECT_EQ (contentOf (file), damaged);
}

TEST (SettingsFile, AFileThatCannotBeOpenedNowIsNeitherKeptAsideNorWrittenOver)
{
    // A host that has run out of file descriptors: the file may be whole.
    TemporaryFolder temp;
    const auto file = temp.getFolder().getChildFile ("Kestrum.globals");
    {
        // With delay 0, setValue writes the value itself.
        SettingsFile original (file, 0);
        original.setValue ("GlobalTuning", "13");
    }
    const auto stored = contentOf (file);

    {
        // Declared outside the limited block, so the object outlives the lowered limit.
        std::unique_ptr<SettingsFile> settings;
        {
            // The limit covers only construction and reload, and is lifted when this block ends.
            ScopedNoFreeFileDescriptors noDescriptors;
            if (! noDescriptors.isActive())
                GTEST_SKIP() << "the descriptor limit could not be lowered";

            settings = std::make_unique<SettingsFile> (file, 0);
            // unavailable: the file could not be opened at all, which is a different result from
            // refused.
            EXPECT_EQ (settings->reload(), SettingsFile::LoadResult::unavailable);
        }

        // Files open again: this object still never writes over what it could not read.
        EXPECT_EQ (settings->getKeptAsideFile(), juce::File());
        settings->setValue ("GlobalTuning", "14");
        // Writing now would replace a file this object never read, so the save fails.
        EXPECT_FALSE (settings->save());
    }

    EXPECT_EQ (contentOf (file), stored);
    // Only the settings file is present: no kept-aside copy and no temporary file.
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // A fresh reader still sees the value written before the limit.
    EXPECT_EQ (SettingsFile (file, -1).getValue ("GlobalTuning"), "13");
}

TEST (SettingsFile, ChangesAreSavedAfterTheDelayAndPendingOnesAtTheEnd)
{
    TemporaryFolder temp;
    const auto file = temp.getFolder().getChildFile ("Kestrum.globals");

    {
        // A 300 ms delay before saving.
        SettingsFile settings (file, 300);
        EXPECT_FALSE (file.exists()) << "reading writes nothing";
        const auto changed = juce::Time::getMillisecondCounterHiRes();
        settings.setValue ("GlobalTuning", "13");
        EXPECT_TRUE (settings.needsToBeSaved());

        // A fresh reader on each check, so only what is on disk counts.
        const auto saved = [&] { return SettingsFile (file, -1).getValue ("GlobalTuning") == "13"; };
        EXPECT_TRUE (waitFor (saved));
        // The save came no sooner than 200 ms after the change; the 100 ms margin allows for
        // timers that fire early.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - changed, 200.0) << "JUCE's timers may fire a little early";
        EXPECT_FALSE (settings.needsToBeSaved());

        // Pending when the object ends: written then.
        settings.setValue ("GlobalTuning", "14");
    }
    EXPECT_EQ (SettingsFile (file, -1).getValue ("GlobalTuning"), "14");

    // Ended on another thread while its delayed save is waiting: the save is
    // stopped, not left to run (JUCE asserts on a timer that is still running).
    auto settings = std::make_unique<SettingsFile> (file, 60000);
    settings->setValue ("GlobalTuning", "15");
    // Destroyed on a thread of its own, yet the pending change is still written.
    std::thread ([&] { settings = nullptr; }).join();
    EXPECT_EQ (SettingsFile (file, -1).getValue ("GlobalTuning"), "15");
    EXPECT_TRUE (deliverPostedMessages());

    // No delay: every change is written at once.
    SettingsFile immediate (file, 0);
    immediate.setValue ("GlobalTuning", "16");
    // Nothing is pending after setValue, because it has already been written.
    EXPECT_FALSE (immediate.needsToBeSaved());
    EXPECT_EQ (SettingsFile (file, -1).getValue ("GlobalTuning"), "16");
}

TEST (SettingsFile, ASaveOnAFullDiskKeepsThePreviousFileWhole)
{
    ScopedSmallFileSystem disk (512);

    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";

    // The settings sit in a subfolder, so the filler file that leaveFreeBytes writes in the mount
    // root stays out of the count below.
    const auto file = disk.getFolder().getChildFile ("Kestrum").getChildFile ("Kestrum.settings");
    SettingsFile settings (file, -1);
    storeTypicalSettings (settings);
    ASSERT_TRUE (settings.save());
    // The bytes that the failed save must leave intact.
    const auto previous = contentOf (file);

    // A new state larger than the room left: the save fails, the file stays.
    disk.leaveFreeBytes (8192);
    // 60000 bytes encode to 80000 base64 characters, far more than the room left.
    juce::MemoryBlock state (60000);
    state.fillWith (3);
    settings.setValue ("filterState", state.toBase64Encoding());
    EXPECT_FALSE (settings.save());
    // A failed save leaves the change pending.
    EXPECT_TRUE (settings.needsToBeSaved());

    EXPECT_EQ (contentOf (file), previous);
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left";

    SettingsFile reread (file, -1);
    EXPECT_EQ (reread.getAllProperties().size(), settings.getAllProperties().size());
    // The reread file still holds the earlier filterState, not the one that failed to save.
    EXPECT_NE (reread.getValue ("filterState"), settings.getValue ("filterState"));
}
