#pragma once

// The command symbols: clean glyphs on transparency, drawn in a 100 x 100
// design square and scaled to each picture's size. They are shown at 24 to
// 40 pixels, so every stroke is at least a tenth of the square.

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
class SymbolArtwork
{
public:
    enum class Glyph
    {
        menu,
        add,
        arrowLeft,
        arrowRight,
        text,
        gears,
        cancel,
        search,
        bin
    };

    /** The glyph's outlines in the 100 x 100 design square, one path per part. */
    static std::vector<juce::Path> glyph (Glyph which);

    /** A square picture of the given size with the glyph filled in the given colour. */
    static juce::Image makeSymbol (Glyph which, int size, juce::Colour colour);
};
} // namespace artwork
