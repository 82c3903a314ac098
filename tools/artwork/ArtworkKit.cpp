#include "ArtworkKit.h"

namespace artwork
{
namespace
{
juce::Typeface::Ptr gothicDemi, gothicBook, narrowBold, narrowRegular, sansRegular;

const char* const kGothicDemiFile = "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf";
const char* const kGothicBookFile = "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf";
const char* const kNarrowBoldFile = "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf";
const char* const kNarrowRegularFile = "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf";
const char* const kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

juce::Font fontFor (const juce::Typeface::Ptr& face, float height, float tracking)
{
    juce::Font f (face);
    f.setHeight (height);
    f.setExtraKerningFactor (tracking);
    return f;
}

inline juce::uint32 mix (juce::uint32 h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

inline juce::uint8 clampByte (float v)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v));
}
} // namespace

juce::Typeface::Ptr ArtworkKit::loadTypeface (const char* path, juce::String& error)
{
    juce::MemoryBlock data;

    if (! juce::File (path).loadFileAsData (data) || data.getSize() == 0)
    {
        error << "missing font file " << path << " (Debian packages fonts-urw-base35 and fonts-dejavu-core)\n";
        return {};
    }

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool ArtworkKit::loadFonts (juce::String& error)
{
    gothicDemi = loadTypeface (kGothicDemiFile, error);
    gothicBook = loadTypeface (kGothicBookFile, error);
    narrowBold = loadTypeface (kNarrowBoldFile, error);
    narrowRegular = loadTypeface (kNarrowRegularFile, error);
    sansRegular = loadTypeface (kSansFile, error);
    return error.isEmpty();
}

juce::Font ArtworkKit::gothic (float height, bool demi, float tracking)
{
    return fontFor (demi ? gothicDemi : gothicBook, height, tracking);
}

juce::Font ArtworkKit::narrow (float height, bool bold, float tracking)
{
    return fontFor (bold ? narrowBold : narrowRegular, height, tracking);
}

juce::Font ArtworkKit::widgetSans (float height)
{
    return fontFor (sansRegular, height, 0.0f);
}

juce::Image ArtworkKit::makeImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

float ArtworkKit::noise (int x, int y, juce::uint32 seed)
{
    const auto h = mix ((juce::uint32) x * 0x9e3779b1U ^ mix ((juce::uint32) y * 0x85ebca77U ^ seed * 0xc2b2ae3dU));
    return (float) (h >> 8) / 16777216.0f;
}

juce::Image ArtworkKit::brushedMetal (int width, int height, juce::Colour base, float strength, juce::uint32 seed)
{
    auto img = makeImage (width, height);
    juce::Image::BitmapData bits (img, juce::Image::BitmapData::writeOnly);

    // Streaks: per row, a slowly varying brightness along x made of a few
    // interpolated noise octaves, plus a faint per-pixel grain.
    std::vector<float> row ((size_t) width);

    for (int y = 0; y < height; ++y)
    {
        const float rowBias = (noise (0, y, seed) - 0.5f) * 0.6f + (noise (1, y / 3, seed + 7) - 0.5f) * 0.4f;

        for (int x = 0; x < width; ++x)
        {
            float v = rowBias;

            for (int octave = 0; octave < 3; ++octave)
            {
                const int period = 64 >> (octave * 2);
                const int cell = x / period;
                const float t = (float) (x % period) / (float) period;
                const float a = noise (cell, y, seed + 31u * (juce::uint32) (octave + 1));
                const float b = noise (cell + 1, y, seed + 31u * (juce::uint32) (octave + 1));
                v += ((a + (b - a) * t) - 0.5f) * (0.5f / (float) (octave + 1));
            }

            v += (noise (x, y, seed + 999) - 0.5f) * 0.35f;
            row[(size_t) x] = v;
        }

        for (int x = 0; x < width; ++x)
        {
            const float d = row[(size_t) x] * strength * 255.0f;
            bits.setPixelColour (x, y,
                                 juce::Colour (clampByte (base.getRed() + d), clampByte (base.getGreen() + d),
                                               clampByte (base.getBlue() + d * 1.05f), (juce::uint8) 255));
        }
    }

    return img;
}

juce::Image ArtworkKit::grain (int width, int height, juce::Colour base, float strength, juce::uint32 seed)
{
    auto img = makeImage (width, height);
    juce::Image::BitmapData bits (img, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Two scales: single-pixel grain and a soft 2x2 mottling.
            const float fine = noise (x, y, seed) - 0.5f;
            const float coarse = noise (x / 2, y / 2, seed + 77) - 0.5f;
            const float d = (fine * 0.6f + coarse * 0.4f) * strength * 255.0f;
            bits.setPixelColour (x, y,
                                 juce::Colour (clampByte (base.getRed() + d), clampByte (base.getGreen() + d),
                                               clampByte (base.getBlue() + d), (juce::uint8) 255));
        }

    return img;
}

void ArtworkKit::castShadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius,
                             juce::Point<int> offset)
{
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, offset).drawForPath (g, shape);
}

void ArtworkKit::raisedEdge (juce::Graphics& g, juce::Rectangle<float> r, float corner, float lightAlpha,
                             float darkAlpha)
{
    juce::ColourGradient grad (juce::Colours::white.withAlpha (lightAlpha), r.getX(), r.getY(),
                               juce::Colours::black.withAlpha (darkAlpha), r.getRight(), r.getBottom(), false);
    grad.addColour (0.5, juce::Colours::transparentWhite);
    g.setGradientFill (grad);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

void ArtworkKit::sunkenEdge (juce::Graphics& g, juce::Rectangle<float> r, float corner, float lightAlpha,
                             float darkAlpha)
{
    juce::ColourGradient grad (juce::Colours::black.withAlpha (darkAlpha), r.getX(), r.getY(),
                               juce::Colours::white.withAlpha (lightAlpha), r.getRight(), r.getBottom(), false);
    grad.addColour (0.5, juce::Colours::transparentBlack);
    g.setGradientFill (grad);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

void ArtworkKit::screw (juce::Graphics& g, juce::Point<float> c, float radius, float slotAngle)
{
    juce::Path head;
    head.addEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
    castShadow (g, head, 0.5f, 2, { 1, 1 });

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f5f6), c.x - radius, c.y - radius,
                                             juce::Colour (0xff6c7076), c.x + radius, c.y + radius, false));
    g.fillPath (head);

    // Countersink ring and the slot, lit from the top left.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawEllipse (c.x - radius + 0.5f, c.y - radius + 0.5f, radius * 2.0f - 1.0f, radius * 2.0f - 1.0f, 0.8f);

    const auto dir = juce::Point<float> (std::cos (slotAngle), std::sin (slotAngle)) * (radius * 0.78f);
    juce::Line<float> slot (c - dir, c + dir);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.drawLine (slot, 1.0f);
    g.setColour (juce::Colour (0xff2a2c30));
    g.drawLine (juce::Line<float> (slot.getStart() - juce::Point<float> (0.4f, 0.4f),
                                   slot.getEnd() - juce::Point<float> (0.4f, 0.4f)),
                radius * 0.32f);
}

juce::Path ArtworkKit::textPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                 juce::Justification just)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);

    // Place by the font's line box (ascent/descent), not by the ink, so
    // that rows of labels share one baseline.
    const float width = glyphs.getBoundingBox (0, -1, true).getWidth();
    const juce::Rectangle<float> box (0.0f, -font.getAscent(), width, font.getHeight());
    const auto placed = just.appliedToRectangle (box, area);
    p.applyTransform (juce::AffineTransform::translation (placed.getX() - box.getX(), placed.getY() - box.getY()));
    return p;
}

void ArtworkKit::print (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        const juce::Font& font, juce::Colour colour, juce::Justification just, float highlightAlpha)
{
    const auto p = textPath (text, font, area, just);

    if (highlightAlpha > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (highlightAlpha));
        g.fillPath (p, juce::AffineTransform::translation (0.0f, 1.0f));
    }

    g.setColour (colour);
    g.fillPath (p);
}

juce::ColourGradient ArtworkKit::chromeGradient (float top, float bottom, float x)
{
    juce::ColourGradient grad (juce::Colour (0xfff7f8f9), x, top, juce::Colour (0xff5d6167), x, bottom, false);
    grad.addColour (0.35, juce::Colour (0xffc4c8cd));
    grad.addColour (0.5, juce::Colour (0xff8e9399));
    grad.addColour (0.62, juce::Colour (0xffdfe2e5));
    return grad;
}
} // namespace artwork
