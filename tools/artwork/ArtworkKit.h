#pragma once

// Shared materials of the artwork generator: typefaces, palette, deterministic
// textures and the lighting helpers that every picture uses. The light falls
// from the top left everywhere: highlights on upper and left edges, shadows
// cast down and to the right.

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** The typefaces the pictures are lettered in, loaded from the Debian font
    packages by file so that every run uses exactly the same outlines. */
class ArtworkKit
{
public:
    /** Loads the font files; false (and a message) when one is missing. */
    static bool loadFonts (juce::String& error);

    /** Geometric sans (demi or book weight) for titles and the wordmark. */
    static juce::Font gothic (float height, bool demi = true, float tracking = 0.0f);
    /** Condensed grotesque for small panel print and drawbar markings. */
    static juce::Font narrow (float height, bool bold = true, float tracking = 0.0f);
    /** The toolkit's own sans (what the widgets letter their captions with). */
    static juce::Font widgetSans (float height);

    /** A new, fully transparent ARGB image (written as 8-bit RGBA PNG). */
    static juce::Image makeImage (int width, int height);

    /** Deterministic hash noise in [0, 1) for integer coordinates and a seed. */
    static float noise (int x, int y, juce::uint32 seed);

    /** Brushed metal: fine horizontal streaks over a base colour. */
    static juce::Image brushedMetal (int width, int height, juce::Colour base, float strength, juce::uint32 seed);
    /** A fine, even grain (crinkle paint, anodised finish) over a base colour. */
    static juce::Image grain (int width, int height, juce::Colour base, float strength, juce::uint32 seed);

    /** Soft drop shadow of a path, cast down and to the right. */
    static void castShadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius, juce::Point<int> offset);

    /** A raised edge: light along the top and left, dark along the bottom and right. */
    static void raisedEdge (juce::Graphics& g, juce::Rectangle<float> r, float corner, float lightAlpha,
                            float darkAlpha);
    /** A sunken edge: dark along the top and left, light along the bottom and right. */
    static void sunkenEdge (juce::Graphics& g, juce::Rectangle<float> r, float corner, float lightAlpha,
                            float darkAlpha);

    /** A slotted chrome screw head. */
    static void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

    /** Printed text with a faint highlight below it, as if silk-screened onto metal. */
    static void print (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                       juce::Colour colour, juce::Justification just, float highlightAlpha = 0.0f);

    /** A text as a path (for gradients and glyph-exact shadows). */
    static juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                juce::Justification just);

    /** Vertical chrome gradient over a rectangle (bright band above, dark reflection below). */
    static juce::ColourGradient chromeGradient (float top, float bottom, float x);

private:
    static juce::Typeface::Ptr loadTypeface (const char* path, juce::String& error);
};

/** The colours of the instrument. */
namespace palette
{
const juce::Colour charcoal { 0xff222225 };
const juce::Colour headerBlack { 0xff121214 };
const juce::Colour aluminium { 0xffc9cdd1 };
const juce::Colour printDark { 0xff1b1b1d };
const juce::Colour printLight { 0xffe9e3d2 };
const juce::Colour brickRed { 0xff9d3c2b };
const juce::Colour amber { 0xffffa632 };
} // namespace palette
} // namespace artwork
