/*
 * Checks the program's embedded pictures against a table of their expected sizes, frame layouts
 * and kinds. A parameterised suite runs three tests on every table entry: the embedded bytes equal
 * the file in resources, the file header has the expected encoding, and the pixels suit the kind.
 * Further tests check that drawbar frames step in order and differ between drawbars, that the
 * panel is plain where controls sit, that the layout's strips cut into frames of their control's
 * size, and that the built artwork generator remakes the committed files identically on two runs.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "core/EmbeddedResources.h"
#include "TestSupport.h"

namespace
{
// Chooses which content rules ContentFitsItsUse applies to a picture; photo also selects the JPEG
// branch of the encoding test.
enum class Kind
{
    panel,       // opaque picture
    strip,       // frames stacked top to bottom
    whiteSymbol, // white glyph on transparency
    darkSymbol,  // dark glyph on transparency
    icon,
    photo // baseline JPEG
};

// One expected picture; height is the whole image, so each frame is height / frames tall, e.g.
// 3520 / 10 = 352 for a drawbar strip.
struct Picture
{
    const char* file;
    int width;
    int height;
    int frames;
    Kind kind;
};

// The 21 pictures carried inside the program, with their published sizes and
// frame layouts (drawbar strips: ten 63 x 352 frames; vibrato: two 41 x 129 frames).
const Picture kPictures[] = {
    { "KQ_bg.png", 1024, 512, 1, Kind::panel },
    { "KQ_16.png", 63, 3520, 10, Kind::strip },
    { "KQ_8.png", 63, 3520, 10, Kind::strip },
    { "KQ_4.png", 63, 3520, 10, Kind::strip },
    { "KQ_IV.png", 63, 3520, 10, Kind::strip },
    { "KQ_s.png", 63, 3520, 10, Kind::strip },
    { "KQ_m.png", 63, 3520, 10, Kind::strip },
    { "KQ_v.png", 41, 258, 2, Kind::strip },
    { "menu.png", 128, 128, 1, Kind::whiteSymbol },
    { "add_w64.png", 64, 64, 1, Kind::whiteSymbol },
    { "arrow_left_w128.png", 128, 128, 1, Kind::whiteSymbol },
    { "arrow_right_w128.png", 128, 128, 1, Kind::whiteSymbol },
    { "text_w256.png", 256, 256, 1, Kind::whiteSymbol },
    { "gears_w128.png", 128, 128, 1, Kind::whiteSymbol },
    { "cancel_w128.png", 128, 128, 1, Kind::whiteSymbol },
    { "search_w256.png", 256, 256, 1, Kind::whiteSymbol },
    { "drawbars.jpg", 615, 367, 1, Kind::photo },
    { "effects.jpg", 330, 261, 1, Kind::photo },
    { "text_b256.png", 256, 256, 1, Kind::darkSymbol },
    { "del_w64.png", 64, 64, 1, Kind::whiteSymbol },
    { "icon1024.png", 1024, 1024, 1, Kind::icon },
};

juce::File resourceFolder()
{
    return juce::File (KESTRUM_SOURCE_DIR).getChildFile ("resources");
}

// Maps a file name to its embedded resource name: dots become underscores and dashes are dropped,
// so "arrow_left_w128.png" gives "arrow_left_w128_png".
juce::String resourceNameOf (const juce::String& fileName)
{
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}

// A missing or unreadable file leaves the block empty, which callers catch with size or validity
// checks.
juce::MemoryBlock readFile (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::Image decode (const juce::MemoryBlock& data)
{
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

// Reads four bytes most significant first, as PNG stores its integers; the bytes 00 00 04 00 give
// 1024.
int bigEndian32 (const juce::uint8* p)
{
    return (int) (((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]);
}

// The fields of a JPEG start-of-frame segment; marker stays -1 and the sizes stay 0 when no frame
// header is found.
struct JpegFrameHeader
{
    int marker = -1; // 0xC0 = baseline, 0xC2 = progressive, ...
    int components = 0;
    int width = 0, height = 0;
};

/** Walks the JPEG segments up to the first start-of-frame marker. */
JpegFrameHeader readJpegFrameHeader (const juce::MemoryBlock& data)
{
    JpegFrameHeader header;
    const auto* b = static_cast<const juce::uint8*> (data.getData());
    const size_t size = data.getSize();

    // A JPEG begins with the start-of-image marker FF D8; anything else leaves the header empty.
    if (size < 4 || b[0] != 0xff || b[1] != 0xd8)
        return header;

    size_t pos = 2;

    // Each segment is FF, a marker byte and a two-byte big-endian length that counts itself but
    // not the marker, so the next segment starts 2 + length bytes on.
    while (pos + 4 <= size)
    {
        if (b[pos] != 0xff)
            return header;

        const int marker = b[pos + 1];

        // FF after FF is fill padding; stepping one byte keeps pos on the last FF before the real
        // marker.
        if (marker == 0xff)
        {
            ++pos;
            continue;
        }

        const size_t length = ((size_t) b[pos + 2] << 8) | b[pos + 3];
        // C0 to CF are frame headers except C4, C8 and CC, which are other JPEG segment kinds.
        const bool isStartOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
                                    && marker != 0xcc;

        if (isStartOfFrame && pos + 10 <= size)
        {
            header.marker = marker;
            // After marker and length come the sample precision at pos + 4, then height, width and
            // the component count at pos + 9, hence the pos + 10 bound.
            header.height = (b[pos + 5] << 8) | b[pos + 6];
            header.width = (b[pos + 7] << 8) | b[pos + 8];
            header.components = b[pos + 9];
            return header;
        }

        if (marker == 0xda) // start of scan before any frame header
            return header;

        pos += 2 + length;
    }

    return header;
}

/** Fraction of pixels in an area whose alpha passes a test. */
template <typename Test>
double fractionOf (const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;

    // Dividing twice gives count / (width * height) without an int product; the area must be
    // non-empty. E.g. 600 matching pixels in a 64 x 64 area give about 0.146.
    return (double) count / (double) area.getWidth() / (double) area.getHeight();
}

/** The lowest row of a frame that holds a clearly visible pixel, or -1. */
int lowestVisibleRow (const juce::Image& strip, int frame, int frameHeight)
{
    // Scans the frame from its bottom row upward and returns the first row with a pixel of alpha
    // above 200, counted within the frame; frame 3 of height 352 covers strip rows 1056 to 1407.
    for (int y = frameHeight - 1; y >= 0; --y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (strip.getPixelAt (x, frame * frameHeight + y).getAlpha() > 200)
                return y;

    return -1;
}

// Parameterised fixture; each test below runs once per kPictures entry.
class ArtworkFiles : public ::testing::TestWithParam<Picture>
{
};

TEST_P (ArtworkFiles, FileIsEmbeddedDecodesAndHasThePublishedSize)
{
    const auto& picture = GetParam();
    const auto file = resourceFolder().getChildFile (picture.file);
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    const auto bytes = readFile (file);
    ASSERT_GT (bytes.getSize(), 0u);

    // The embedded copy is the file, byte for byte, followed by a zero byte.
    int embeddedSize = 0;
    // The lookup uses the mangled name from resourceNameOf, the same one the test names use.
    const char* embedded = getEmbeddedResource (resourceNameOf (picture.file).toRawUTF8(), embeddedSize);
    ASSERT_NE (embedded, nullptr) << resourceNameOf (picture.file);
    ASSERT_EQ ((size_t) embeddedSize, bytes.getSize());
    EXPECT_EQ (std::memcmp (embedded, bytes.getData(), bytes.getSize()), 0);
    EXPECT_EQ (embedded[embeddedSize], 0);

    // Decoding the embedded copy rather than the file proves the program's own bytes give the
    // published size.
    const auto image = juce::ImageFileFormat::loadFrom (embedded, (size_t) embeddedSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), picture.width);
    EXPECT_EQ (image.getHeight(), picture.height);
}

TEST_P (ArtworkFiles, EncodingIsEightBitRgbaPngOrBaselineThreeComponentJpeg)
{
    const auto& picture = GetParam();
    const auto bytes = readFile (resourceFolder().getChildFile (picture.file));
    // 33 bytes cover the 8-byte signature plus the whole IHDR chunk (length, type, 13 data bytes,
    // CRC), so the header reads below stay in bounds.
    ASSERT_GT (bytes.getSize(), 33u);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());

    if (picture.kind == Kind::photo)
    {
        juce::JPEGImageFormat jpeg;
        // false keeps no copy, so the stream reads from bytes, which outlives it.
        juce::MemoryInputStream in (bytes, false);
        EXPECT_TRUE (jpeg.canUnderstand (in));

        const auto header = readJpegFrameHeader (bytes);
        // Only baseline (C0) passes; a progressive JPEG would report C2.
        EXPECT_EQ (header.marker, 0xc0) << "not a baseline JPEG";
        EXPECT_EQ (header.components, 3);
        EXPECT_EQ (header.width, picture.width);
        EXPECT_EQ (header.height, picture.height);
        return;
    }

    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    ASSERT_EQ (std::memcmp (b, signature, 8), 0);
    // The first chunk must be IHDR with a 13-byte body; its width and height follow the type at
    // offsets 16 and 20.
    EXPECT_EQ (bigEndian32 (b + 8), 13);
    EXPECT_EQ (std::memcmp (b + 12, "IHDR", 4), 0);
    EXPECT_EQ (bigEndian32 (b + 16), picture.width);
    EXPECT_EQ (bigEndian32 (b + 20), picture.height);
    EXPECT_EQ (b[24], 8) << "bit depth";
    EXPECT_EQ (b[25], 6) << "colour type (RGBA)";
}

TEST_P (ArtworkFiles, ContentFitsItsUse)
{
    const auto& picture = GetParam();
    const auto image = decode (readFile (resourceFolder().getChildFile (picture.file)));
    ASSERT_TRUE (image.isValid());
    const auto all = image.getBounds();

    switch (picture.kind)
    {
        case Kind::panel:
        case Kind::photo:
            // Panels and photos must be fully opaque: the fraction of pixels with alpha 255 must
            // be exactly 1.
            EXPECT_EQ (fractionOf (image, all, [] (juce::Colour c) { return c.getAlpha() == 255; }), 1.0);
            break;

        case Kind::whiteSymbol:
        case Kind::darkSymbol:
        {
            // Mostly transparent, with a glyph that is large enough to read at 24 pixels.
            const double clear = fractionOf (image, all, [] (juce::Colour c) { return c.getAlpha() == 0; });
            const double solid = fractionOf (image, all, [] (juce::Colour c) { return c.getAlpha() >= 250; });
            EXPECT_GE (clear, 0.5);
            // Only pixels with alpha 250 or more count as glyph, and they must fill at least 8% of
            // the picture, e.g. 1311 of the 16384 pixels of a 128 x 128 symbol.
            EXPECT_GE (solid, 0.08);

            const bool white = picture.kind == Kind::whiteSymbol;
            const double offColour = fractionOf (image, all,
                                                 [white] (juce::Colour c)
                                                 {
                                                     // Pixels below alpha 128 are exempt, so faint
                                                     // anti-aliased edges may carry any colour.
                                                     if (c.getAlpha() < 128)
                                                         return false;
                                                     const auto lo = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
                                                     const auto hi = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
                                                     // White glyphs need every channel at 245 or above
                                                     // and dark glyphs every channel at 60 or below;
                                                     // (250, 250, 240) fails as white because its lowest
                                                     // channel is 240.
                                                     return white ? lo < 245 : hi > 60;
                                                 });
            EXPECT_EQ (offColour, 0.0) << (white ? "glyph pixels must be white" : "glyph pixels must be dark");
            break;
        }

        case Kind::strip:
        {
            // A height that does not divide evenly would misplace every frame, so this stops
            // before slicing.
            ASSERT_EQ (picture.height % picture.frames, 0);
            const int frameHeight = picture.height / picture.frames;

            for (int f = 0; f < picture.frames; ++f)
            {
                const auto frame = image.getClippedImage ({ 0, f * frameHeight, picture.width, frameHeight });
                // Each frame needs more than 5% of its pixels with alpha above 200; for a 63 x 352
                // frame that is over 1108 pixels.
                EXPECT_GT (fractionOf (frame, frame.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 200; }),
                           0.05)
                    << "frame " << f << " is empty";
            }

            // Every frame differs from the one before it.
            for (int f = 1; f < picture.frames; ++f)
            {
                int differing = 0;

                for (int y = 0; y < frameHeight; ++y)
                    for (int x = 0; x < picture.width; ++x)
                        if (image.getPixelAt (x, (f - 1) * frameHeight + y) != image.getPixelAt (x, f * frameHeight + y))
                            ++differing;

                // Consecutive frames must differ in more than 40 pixels, which catches a repeated
                // frame.
                EXPECT_GT (differing, 40) << "frames " << f - 1 << " and " << f << " look alike";
            }
            break;
        }

        case Kind::icon:
            // 512, 512 is the centre of the 1024 x 1024 icon and must be opaque, with at least 70%
            // of the icon opaque overall.
            EXPECT_EQ (image.getPixelAt (512, 512).getAlpha(), 255);
            EXPECT_GE (fractionOf (image, all, [] (juce::Colour c) { return c.getAlpha() == 255; }), 0.7);
            break;
    }
}

// Test names come from resourceNameOf because gtest names allow only letters, digits and
// underscores, so KQ_bg.png becomes KQ_bg_png.
INSTANTIATE_TEST_SUITE_P (AllPictures, ArtworkFiles, ::testing::ValuesIn (kPictures),
                          [] (const ::testing::TestParamInfo<Picture>& param)
                          { return resourceNameOf (param.param.file).toStdString(); });

TEST (ArtworkStrips, DrawbarFrameZeroIsPulledOutFullyAndEachFrameStepsIn)
{
    // The layout runs the drawbar strips reversed: value 1.0 shows frame 0, so
    // frame 0 must show the drawbar pulled out furthest (its tab lowest).
    for (const auto* name : { "KQ_16.png", "KQ_8.png", "KQ_4.png", "KQ_IV.png", "KQ_s.png", "KQ_m.png" })
    {
        SCOPED_TRACE (name);
        const auto strip = decode (readFile (resourceFolder().getChildFile (name)));
        ASSERT_EQ (strip.getHeight(), 3520);
        // Starts above any real row so frame 0 always passes its first comparison.
        int previous = std::numeric_limits<int>::max();

        for (int f = 0; f < 10; ++f)
        {
            const int lowest = lowestVisibleRow (strip, f, 352);
            EXPECT_GE (lowest, 0);
            // Strictly decreasing rows mean each later frame shows the tab higher, pushed in
            // further.
            EXPECT_LT (lowest, previous) << "frame " << f;
            previous = lowest;
        }

        // Frame 0's lowest row must sit more than 200 of the frame's 352 rows below frame 9's.
        EXPECT_GT (lowestVisibleRow (strip, 0, 352) - lowestVisibleRow (strip, 9, 352), 200)
            << "the drawbar should travel most of the frame";
    }
}

TEST (ArtworkStrips, DrawbarStripsAreDistinct)
{
    // Each drawbar carries its own marking and colour.
    const char* names[] = { "KQ_16.png", "KQ_8.png", "KQ_4.png", "KQ_IV.png", "KQ_s.png", "KQ_m.png" };
    std::vector<juce::Image> frames;

    for (const auto* name : names)
        frames.push_back (decode (readFile (resourceFolder().getChildFile (name))).getClippedImage ({ 0, 0, 63, 352 }));

    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
        {
            int differing = 0;

            for (int y = 0; y < 352; ++y)
                for (int x = 0; x < 63; ++x)
                    if (frames[i].getPixelAt (x, y) != frames[j].getPixelAt (x, y))
                        ++differing;

            // Each of the 15 pairs must differ in more than 2000 of the 22176 pixels.
            EXPECT_GT (differing, 2000) << names[i] << " vs " << names[j];
        }
}

TEST (ArtworkPanel, NothingIsPrintedWhereAControlSits)
{
    // The places of the MAIN page's controls (drawbars, vibrato switch, effect
    // sliders, program row, help and settings) hold plain panel material only:
    // no lettering or edges that would show around or through a control.
    const juce::Rectangle<int> places[] = {
        { 27, 138, 63, 352 },  { 94, 138, 63, 352 },  { 161, 138, 63, 352 }, { 228, 138, 63, 352 },
        { 358, 138, 63, 352 }, { 425, 138, 63, 352 }, { 560, 234, 41, 129 }, { 700, 220, 150, 30 },
        { 700, 280, 150, 30 }, { 700, 340, 150, 30 }, { 700, 400, 150, 30 }, { 860, 220, 150, 30 },
        { 860, 280, 150, 30 }, { 860, 340, 150, 30 }, { 860, 400, 150, 30 }, { 356, 20, 32, 32 },
        { 392, 20, 240, 32 },  { 638, 20, 32, 32 },   { 672, 20, 32, 32 },   { 710, 20, 32, 32 },
        { 920, 85, 40, 40 },   { 970, 85, 40, 40 },
    };

    const auto panel = decode (readFile (resourceFolder().getChildFile ("KQ_bg.png")));
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.toString().toStdString());
        double sum = 0.0;

        for (int y = place.getY(); y < place.getBottom(); ++y)
            for (int x = place.getX(); x < place.getRight(); ++x)
                sum += panel.getPixelAt (x, y).getPerceivedBrightness();

        const double mean = sum / (double) (place.getWidth() * place.getHeight());
        // Deviation is measured from each place's own mean, so an evenly dark or light area passes
        // and only marks that stand out within the area fail.
        double worst = 0.0;

        for (int y = place.getY(); y < place.getBottom(); ++y)
            for (int x = place.getX(); x < place.getRight(); ++x)
                worst = juce::jmax (worst, std::abs (panel.getPixelAt (x, y).getPerceivedBrightness() - mean));

        // No pixel may differ from the place's mean perceived brightness by 0.2 or more on JUCE's
        // 0 to 1 scale.
        EXPECT_LT (worst, 0.2);
    }
}

TEST (ArtworkLayout, StripFramesMatchTheControlsThatShowThem)
{
    // Once the layout is embedded: every strip it names must cut into frames of its control's size.
    const auto layoutFile = resourceFolder().getChildFile ("MainUI.xml");

    // Skips rather than fails while resources holds no MainUI.xml.
    if (! layoutFile.existsAsFile())
        GTEST_SKIP() << "no layout file yet";

    const auto xml = juce::parseXML (layoutFile);
    ASSERT_NE (xml, nullptr);
    int checked = 0;

    // A std::function lets the lambda call itself and so walk the whole XML tree.
    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
    {
        if (e.hasTagName ("Parameter"))
        {
            for (auto* type : e.getChildIterator())
            {
                // Each child of a Parameter element is checked; KnobImage is read first, with
                // ButtonImage as the fallback when it is absent.
                const auto image = type->getStringAttribute ("KnobImage", type->getStringAttribute ("ButtonImage"));
                const int frames = type->getIntAttribute ("Frames", 0);

                // Children with no image or fewer than two frames are not strips and are passed
                // over.
                if (image.isEmpty() || frames < 2)
                    continue;

                SCOPED_TRACE (image.toStdString());
                const auto strip = decode (readFile (resourceFolder().getChildFile (image)));
                ASSERT_TRUE (strip.isValid());
                EXPECT_EQ (strip.getHeight() % frames, 0);
                // Width and Height come from the enclosing Parameter element, not from the child
                // that names the image.
                EXPECT_EQ (strip.getWidth(), e.getIntAttribute ("Width"));
                EXPECT_EQ (strip.getHeight() / frames, e.getIntAttribute ("Height"));
                ++checked;
            }
        }

        for (auto* child : e.getChildIterator())
            visit (*child);
    };

    visit (*xml);
    EXPECT_EQ (checked, 7) << "six drawbars and the vibrato switch";
}

juce::File findGenerator()
{
    // The artefacts folder under KESTRUM_BINARY_DIR is searched recursively and the first readable
    // file named KestrumArtwork is taken; an empty File means none was found.
    const juce::File artefacts (juce::File (KESTRUM_BINARY_DIR).getChildFile ("tools/KestrumArtwork_artefacts"));

    for (const auto& f : artefacts.findChildFiles (juce::File::findFiles, true, "KestrumArtwork"))
        if (f.hasReadAccess())
            return f;

    return {};
}

int runGenerator (const juce::File& generator, const juce::File& folder, juce::String& output)
{
    juce::ChildProcess process;

    // The generator gets the output folder and a preview path as arguments; -1 means the process
    // could not start.
    if (! process.start (juce::StringArray { generator.getFullPathName(), folder.getFullPathName(),
                                             folder.getChildFile ("preview.png").getFullPathName() }))
        return -1;

    // Output is read before waiting, the wait is capped at 120 seconds, and the exit code is read
    // afterwards.
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return (int) process.getExitCode();
}

TEST (ArtworkGenerator, RemakesTheCommittedPicturesDeterministically)
{
    const auto generator = findGenerator();

    if (! generator.existsAsFile())
        GTEST_SKIP() << "the artwork generator is not built";

    kestrum::test::TemporaryFolder first, second;
    juce::String output;
    const int exitCode = runGenerator (generator, first.getFolder(), output);

    // Exit code 2 is taken as missing fonts and skips the test, with the generator's output as the
    // reason.
    if (exitCode == 2)
        GTEST_SKIP() << "fonts for the artwork are not installed: " << output;

    ASSERT_EQ (exitCode, 0) << output;
    // A second run into a separate folder lets the byte comparison below prove the output is
    // deterministic.
    ASSERT_EQ (runGenerator (generator, second.getFolder(), output), 0) << output;

    for (const auto& picture : kPictures)
    {
        SCOPED_TRACE (picture.file);
        const auto a = readFile (first.getFolder().getChildFile (picture.file));
        const auto b = readFile (second.getFolder().getChildFile (picture.file));
        ASSERT_GT (a.getSize(), 0u);
        // Byte equality checks determinism; the pixel loop below compares against the committed
        // file instead.
        EXPECT_TRUE (a == b) << "two runs gave different bytes";

        // The committed picture is what the committed generator paints.
        const auto made = decode (a);
        const auto committed = decode (readFile (resourceFolder().getChildFile (picture.file)));
        ASSERT_TRUE (made.isValid() && committed.isValid());
        ASSERT_EQ (made.getBounds(), committed.getBounds());
        int worst = 0;

        for (int y = 0; y < made.getHeight(); ++y)
            for (int x = 0; x < made.getWidth(); ++x)
            {
                const auto p = made.getPixelAt (x, y);
                const auto q = committed.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs ((int) p.getRed() - (int) q.getRed()),
                                    std::abs ((int) p.getGreen() - (int) q.getGreen()));
                worst = juce::jmax (worst, std::abs ((int) p.getBlue() - (int) q.getBlue()),
                                    std::abs ((int) p.getAlpha() - (int) q.getAlpha()));
            }

        // Photos may differ by up to 2 in any channel; every PNG must match the committed pixels
        // exactly.
        EXPECT_LE (worst, picture.kind == Kind::photo ? 2 : 0)
            << "resources/ is out of date: run bash tools/make-artwork.sh";
    }

    // The generator also writes a 1024 x 512 preview, the same size as the panel.
    const auto preview = decode (readFile (first.getFolder().getChildFile ("preview.png")));
    EXPECT_EQ (preview.getWidth(), 1024);
    EXPECT_EQ (preview.getHeight(), 512);
}
} // namespace
