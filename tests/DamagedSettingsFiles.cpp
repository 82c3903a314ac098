/*
 * Builds the damaged settings files that the tests read. Each case pairs a description with a
 * function that makes the file at a given path, the expected fault and, where one value is refused
 * or kept, its key. Helpers produce JUCE's XML, binary and compressed property forms. The wrappers
 * writing and writingText put off building the contents until a case is made, so the lists stay
 * cheap to build. FIFOs, links and sparse files come from POSIX calls that throw
 * std::runtime_error on failure. Both lists end with a shared set of texts, each expected to
 * refuse the whole file.
 */
#include "DamagedSettingsFiles.h"

#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>

namespace kestrum::test
{
namespace
{
// The mark that starts JUCE's compressed form; propertiesCompressed and compressedFileOfHugeValue
// both write it with writeInt.
constexpr juce::uint32 compressedMagic = juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');

juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

/** XML nested the given number of levels, as elements or escaped as text. */
juce::String nestedElements (int depth)
{
    // Depth 2 gives "<a><a></a></a>". The escaped form below is the same markup as entity text, so
    // it stays a single attribute value until it is unescaped.
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

juce::String nestedEscaped (int depth)
{
    return repeated ("&lt;a&gt;", depth) + repeated ("&lt;/a&gt;", depth);
}

/** Writes the bytes made by the function (made only when the case is made). */
std::function<void (const juce::File&)> writing (std::function<juce::MemoryBlock()> bytes)
{
    // The byte producer is copied into the lambda and called only when the case is made. Texts
    // nested 200k deep are therefore never built just to list the cases.
    return [bytes] (const juce::File& path) { writeBytes (path, bytes()); };
}

std::function<void (const juce::File&)> writingText (std::function<juce::String()> text)
{
    return [text] (const juce::File& path) { writeBytes (path, bytesOf (text())); };
}

void makeFifo (const juce::File& path)
{
    // The FIFO gets mode 0600; opening a FIFO for reading blocks until a writer opens it.
    if (::mkfifo (path.getFullPathName().toRawUTF8(), 0600) != 0)
        throw std::runtime_error ("mkfifo failed");
}

std::function<void (const juce::File&)> linkTo (const char* target)
{
    // The target is kept as a pointer; each caller passes a string literal, which lasts for the
    // whole program.
    return [target] (const juce::File& path)
    {
        if (::symlink (target, path.getFullPathName().toRawUTF8()) != 0)
            throw std::runtime_error ("symlink failed");
    };
}

void makeSparse64GiB (const juce::File& path)
{
    path.create();

    // The shift is done in 64 bits, because 64 << 30 overflows int. truncate lengthens the empty
    // file with a hole, so the size reads 64 GiB while no data blocks are written.
    if (::truncate (path.getFullPathName().toRawUTF8(), (off_t) ((juce::int64) 64 << 30)) != 0)
        throw std::runtime_error ("truncate failed");
}

/** A settings file holding one key per number, each name the prefix and the number. */
juce::MemoryBlock manyKeys (int count, const juce::String& prefix)
{
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";

    // Names run prefix0, prefix1 and so on; each value is its own number.
    for (int i = 0; i < count; ++i)
        out << "  <VALUE name=\"" << prefix << i << "\" val=\"" << i << "\"/>\n";

    out << "</PROPERTIES>\n";
    return out.getMemoryBlock();
}

/** A file made of the texts that troubled JUCE's parser as plug-in states. */
void addTextsFoundByAttack (std::vector<DamagedSettingsFile>& cases)
{
    // Each case holds its own copy of the bytes, so it does not depend on the list it came from.
    for (const auto& text : textsFoundByAttack())
        cases.push_back ({ text.what, writing ([bytes = text.bytes] { return bytes; }), SettingsFault::wholeFileRefused });
}

/** A value as a "filterState" of the given size (the base64 text of that many
    bytes of 'A'), written straight into the file in pieces. */
void writeLargeFilterState (const juce::File& path, juce::int64 stateBytes)
{
    // The old file is deleted first so the stream writes from the start and does not add to old
    // contents.
    path.deleteFile();
    juce::FileOutputStream out (path);
    // The value starts with the byte count and a dot, as MemoryBlock::toBase64Encoding writes it.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"filterState\" val=\""
        << juce::String (stateBytes) << ".";

    // Base64 needs 8 bits per 6, rounded up. For 75 MiB (78643200 bytes) that is 104857600
    // characters, the 100 MiB the case is named for.
    const auto characters = (stateBytes * 8 + 5) / 6;
    juce::MemoryBlock piece (1 << 20);
    piece.fillWith ('Q');

    // The text goes out in 1 MiB pieces, with the last piece cut to what remains, so memory use
    // stays near one piece whatever the size.
    for (juce::int64 written = 0; written < characters; written += (juce::int64) piece.getSize())
        out.write (piece.getData(), (size_t) juce::jmin ((juce::int64) piece.getSize(), characters - written));

    out << "\"/>\n</PROPERTIES>\n";
    out.flush();
}

/** deflate on the given input; the output bytes. */
juce::MemoryBlock deflateSome (z_stream& stream, const void* data, size_t size, int flush)
{
    juce::MemoryOutputStream out;
    unsigned char buffer[65536];
    // zlib's next_in is not const; deflate only reads through it.
    stream.next_in = static_cast<Bytef*> (const_cast<void*> (data));
    stream.avail_in = (uInt) size;

    // A full buffer means deflate may have more to give, so the loop goes on until a pass leaves
    // room free; deflate's return value is not checked.
    do
    {
        stream.next_out = buffer;
        stream.avail_out = sizeof (buffer);
        deflate (&stream, flush);
        out.write (buffer, sizeof (buffer) - stream.avail_out);
    } while (stream.avail_out == 0);

    return out.getMemoryBlock();
}
} // namespace

// Throws, so a case that could not be made stops the test instead of reading a file that was never
// written.
void writeBytes (const juce::File& path, const juce::MemoryBlock& bytes)
{
    if (! path.replaceWithData (bytes.getData(), bytes.getSize()))
        throw std::runtime_error ("could not write " + path.getFullPathName().toStdString());
}

juce::MemoryBlock propertiesXml (const SettingsPairs& pairs)
{
    juce::MemoryOutputStream out;
    // The values are written raw, so a caller can put markup or unbalanced quotes straight into
    // the file.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";

    for (const auto& [key, value] : pairs)
        out << "  <VALUE name=\"" << key << "\" val=\"" << value << "\"/>\n";

    out << "</PROPERTIES>\n";
    return out.getMemoryBlock();
}

juce::MemoryBlock propertiesBinary (const SettingsPairs& pairs)
{
    juce::MemoryOutputStream out;
    // The "PROP" mark and the key count are written with writeInt; writeString ends each key and
    // value with a zero byte.
    out.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
    out.writeInt ((int) pairs.size());

    for (const auto& [key, value] : pairs)
    {
        out.writeString (key);
        out.writeString (value);
    }

    return out.getMemoryBlock();
}

juce::MemoryBlock propertiesCompressed (const SettingsPairs& pairs)
{
    const auto binary = propertiesBinary (pairs);
    juce::MemoryOutputStream out;
    out.writeInt ((int) compressedMagic);
    {
        juce::GZIPCompressorOutputStream zipped (out, 9);
        // The four-byte "PROP" mark is left out, so the zlib stream holds the count and the pairs.
        // Closing the scope finishes the stream before the block is taken.
        zipped.write (static_cast<const char*> (binary.getData()) + 4, binary.getSize() - 4);
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock compressedFileOfHugeValue (juce::int64 valueBytes)
{
    // A fully flushed deflate block starts afresh, so the block of one chunk
    // can be repeated as often as wanted; the checksum is worked out apart.
    constexpr size_t chunkSize = 1 << 20;
    // Integer division drops any remainder: 4 << 30 bytes gives 4096 chunks of 1 MiB.
    const auto numChunks = valueBytes / (juce::int64) chunkSize;
    juce::MemoryBlock chunk (chunkSize);
    chunk.fillWith ('A');

    // The uncompressed data is laid out as count 1, then "filterState" and its zero byte, then the
    // chunks. The byte held in end is the zero that closes the value.
    juce::MemoryOutputStream header;
    header.writeInt (1);
    header.writeString ("filterState");
    const char end = 0;

    z_stream stream {};
    deflateInit (&stream, 9);
    // Z_FULL_FLUSH resets the compressor's history after each part, so each part becomes a block
    // that does not depend on what came before it.
    const auto headerBlock = deflateSome (stream, header.getData(), header.getDataSize(), Z_FULL_FLUSH);
    const auto firstChunkBlock = deflateSome (stream, chunk.getData(), chunk.getSize(), Z_FULL_FLUSH);
    const auto chunkBlock = deflateSome (stream, chunk.getData(), chunk.getSize(), Z_FULL_FLUSH);
    auto endBlock = deflateSome (stream, &end, 1, Z_FINISH);
    deflateEnd (&stream);

    // Comparing two compressed copies of the chunk proves that the block can be repeated. Fewer
    // than two chunks is refused as well.
    if (firstChunkBlock != chunkBlock || numChunks < 2)
        throw std::runtime_error ("the deflate blocks of equal chunks differ");

    // The zlib trailer holds the Adler-32 of all the uncompressed data. That is built here from
    // the header, numChunks chunks and the end byte, without touching gigabytes: 4096 combines for
    // 4 GiB.
    auto checksum = adler32 (adler32 (0, nullptr, 0), static_cast<const Bytef*> (header.getData()), (uInt) header.getDataSize());
    const auto chunkChecksum = adler32 (adler32 (0, nullptr, 0), static_cast<const Bytef*> (chunk.getData()), (uInt) chunk.getSize());

    for (juce::int64 i = 0; i < numChunks; ++i)
        checksum = adler32_combine (checksum, chunkChecksum, (z_off_t) chunkSize);

    checksum = adler32_combine (checksum, adler32 (adler32 (0, nullptr, 0), reinterpret_cast<const Bytef*> (&end), 1), 1);

    // The last four bytes that Z_FINISH gives are that trailer, written big-endian. They held the
    // checksum of the short stream that was really compressed, so the real total replaces them.
    auto* trailer = static_cast<unsigned char*> (endBlock.getData()) + endBlock.getSize() - 4;
    trailer[0] = (unsigned char) (checksum >> 24);
    trailer[1] = (unsigned char) (checksum >> 16);
    trailer[2] = (unsigned char) (checksum >> 8);
    trailer[3] = (unsigned char) checksum;

    juce::MemoryOutputStream out;
    // The file is the mark, the header block, the chunk block repeated numChunks times, then the
    // end block with its patched trailer.
    out.writeInt ((int) compressedMagic);
    out << headerBlock;

    for (juce::int64 i = 0; i < numChunks; ++i)
        out << chunkBlock;

    out << endBlock;
    return out.getMemoryBlock();
}

std::vector<DamagedSettingsFile> damagedGlobalsFiles()
{
    // The value producer is called only when the case is made, inside propertiesXml.
    const auto withTuning = [] (const char* key, std::function<juce::String()> value)
    { return writing ([key, value] { return propertiesXml ({ { "GlobalTuning", "13" }, { key, value() } }); }); };

    std::vector<DamagedSettingsFile> cases {
        { "a FIFO", makeFifo, SettingsFault::wholeFileRefused },
        { "a link to /dev/zero", linkTo ("/dev/zero"), SettingsFault::wholeFileRefused },
        { "a link to /dev/urandom", linkTo ("/dev/urandom"), SettingsFault::wholeFileRefused },
        { "a sparse 64 GiB file", makeSparse64GiB, SettingsFault::wholeFileRefused },
        { "a value of escaped XML nested 200k deep", withTuning ("MidiChannel", [] { return nestedEscaped (200000); }), SettingsFault::valueRefused, "MidiChannel" },
        { "a value of escaped XML nested 20k deep", withTuning ("MidiChannel", [] { return nestedEscaped (20000); }), SettingsFault::valueRefused, "MidiChannel" },
        { "100k keys", writing ([] { return manyKeys (100000, "Key"); }), SettingsFault::wholeFileRefused },
        { "20k keys with a long shared prefix", writing ([] { return manyKeys (20000, repeated ("p", 500)); }), SettingsFault::wholeFileRefused },
        { "element nesting 200k deep",
          writingText ([] { return "<PROPERTIES><VALUE name=\"MidiChannel\">" + nestedElements (200000) + "</VALUE></PROPERTIES>"; }),
          SettingsFault::wholeFileRefused },
        { "an external entity to /dev/zero",
          writingText ([] { return "<!DOCTYPE PROPERTIES [<!ENTITY z SYSTEM \"file:///dev/zero\">]>"
                                   "<PROPERTIES><VALUE name=\"MidiChannel\" val=\"&z;\"/></PROPERTIES>"; }),
          SettingsFault::wholeFileRefused },
    };

    // The shared texts are added after the listed cases; each is expected to refuse the whole
    // file.
    addTextsFoundByAttack (cases);
    return cases;
}

std::vector<DamagedSettingsFile> damagedStandaloneSettingsFiles()
{
    const auto withWindowX = [] (const char* key, std::function<juce::String()> value)
    { return writing ([key, value] { return propertiesXml ({ { "windowX", "123" }, { key, value() } }); }); };

    // In this list, the 100 MiB filterState case asks writeLargeFilterState for 75 MiB, whose
    // base64 text is 100 MiB. The 4 GiB case gives compressedFileOfHugeValue 4 << 30, that is 4096
    // one-MiB chunks.
    std::vector<DamagedSettingsFile> cases {
        { "element nesting 200k deep",
          writingText ([] { return "<PROPERTIES>" + nestedElements (200000) + "</PROPERTIES>"; }),
          SettingsFault::wholeFileRefused },
        { "an audioSetup value nested 200k deep",
          writingText ([] { return "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP>" + nestedElements (200000) + "</DEVICESETUP></VALUE></PROPERTIES>"; }),
          SettingsFault::wholeFileRefused },
        { "an audioSetup value nested 200k deep, escaped", withWindowX ("audioSetup", [] { return nestedEscaped (200000); }), SettingsFault::valueRefused, "audioSetup" },
        { "binary form with a deeply nested value",
          writing ([] { return propertiesBinary ({ { "windowX", "123" }, { "audioSetup", nestedElements (200000) } }); }),
          SettingsFault::valueRefused, "audioSetup" },
        { "quote-nesting text",
          writingText ([] { return "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + repeated ("\"<a b=\"", 100000); }),
          SettingsFault::wholeFileRefused },
        { "an external entity to /dev/zero",
          writingText ([] { return "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY z SYSTEM \"file:///dev/zero\">]>"
                                   "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&z;\"/></PROPERTIES>"; }),
          SettingsFault::wholeFileRefused },
        { "a document type that is a FIFO",
          [] (const juce::File& path)
          {
              // The FIFO is made first, beside the file, and the document type names its full
              // path, so reading the document type would mean opening the FIFO.
              makeFifo (path.getSiblingFile ("dtd"));
              writeBytes (path, bytesOf ("<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES SYSTEM \"" + path.getSiblingFile ("dtd").getFullPathName()
                                         + "\"><PROPERTIES/>"));
          },
          SettingsFault::wholeFileRefused },
        { "a processing instruction after text",
          writingText ([] { return "<PROPERTIES>x<?x?><VALUE name=\"windowX\" val=\"1\"/></PROPERTIES>"; }),
          SettingsFault::wholeFileRefused },
        { "100k keys", writing ([] { return manyKeys (100000, "Key"); }), SettingsFault::wholeFileRefused },
        { "an odd value of escaped XML nested 200k deep", withWindowX ("notes", [] { return nestedEscaped (200000); }), SettingsFault::valueKept, "notes" },
        { "the compressed form holding 4 GiB in a 4 MiB file",
          writing ([] { return compressedFileOfHugeValue ((juce::int64) 4 << 30); }),
          SettingsFault::wholeFileRefused },
        { "a FIFO", makeFifo, SettingsFault::wholeFileRefused },
        { "a value JUCE's writer cannot put on one line",
          writingText ([] { return "<PROPERTIES><VALUE name=\"windowX\" val=\"123\"/><VALUE name=\"notes\"><a>t<b><c/></b></a></VALUE></PROPERTIES>"; }),
          SettingsFault::wholeFileRefused },
        { "a filterState of negative size", withWindowX ("filterState", [] { return "-5.AAAAAAAA"; }), SettingsFault::valueRefused, "filterState" },
        { "a filterState of huge size", withWindowX ("filterState", [] { return "4294967295.AAAAAAAA"; }), SettingsFault::valueRefused, "filterState" },
        { "a filterState larger than its text", withWindowX ("filterState", [] { return "2000000000.AAAAAAAA"; }), SettingsFault::valueRefused, "filterState" },
        { "a 100 MiB filterState", [] (const juce::File& path) { writeLargeFilterState (path, (juce::int64) 75 << 20); }, SettingsFault::wholeFileRefused },
        { "a link to /dev/zero", linkTo ("/dev/zero"), SettingsFault::wholeFileRefused },
        { "a sparse 64 GiB file", makeSparse64GiB, SettingsFault::wholeFileRefused },
    };

    // The same shared texts close this list, each refusing the whole file.
    addTextsFoundByAttack (cases);
    return cases;
}
} // namespace kestrum::test
