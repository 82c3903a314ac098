// Paints every picture the instrument carries and writes them as PNG (8-bit
// RGBA) and baseline JPEG files. Deterministic: the same sources, fonts and
// libraries give the same bytes on every run.
//
//     KestrumArtwork <resources-folder> [<preview-png>]

#include <juce_graphics/juce_graphics.h>

#include <iostream>

#include "ArtworkKit.h"
#include "ControlArtwork.h"
#include "ManualArtwork.h"
#include "PanelArtwork.h"
#include "SymbolArtwork.h"

namespace
{
using artwork::SymbolArtwork;
using Glyph = SymbolArtwork::Glyph;

// Writes one PNG, replacing any existing file. juce::FileOutputStream appends to an existing file,
// so the old one is deleted first. Returns false when the stream cannot be opened or the encoder
// fails.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

// Follows the same delete-then-write steps as writePng, with JPEG quality fixed at 0.92 on JUCE's
// 0..1 scale.
bool writeJpeg (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.92f);
    return jpeg.writeImageToStream (image, out);
}

// Fonts are loaded before anything is painted, since every printed text depends on them. A font
// failure returns 2 before the folder is touched, and a folder failure returns 1. After that every
// write is attempted even if an earlier one failed; ok records whether all succeeded, giving 0 or
// 1.
int run (const juce::File& folder, const juce::File& preview)
{
    juce::String error;

    if (! artwork::ArtworkKit::loadFonts (error))
    {
        std::cerr << error;
        return 2;
    }

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;
    // Prints one line per file, so the log shows which file failed while the remaining files are
    // still written.
    auto png = [&] (const juce::Image& image, const char* name)
    {
        const auto file = folder.getChildFile (name);
        const bool written = writePng (image, file);
        std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        ok = ok && written;
    };

    const auto background = artwork::PanelArtwork::makeBackground();
    png (background, "KQ_bg.png");

    // The strips are kept for the preview, which indexes them by drawbar.
    juce::Image strips[artwork::ControlArtwork::numDrawbarStyles];

    for (int i = 0; i < artwork::ControlArtwork::numDrawbarStyles; ++i)
    {
        const auto& style = artwork::ControlArtwork::drawbarStyles[i];
        strips[i] = artwork::ControlArtwork::makeDrawbarStrip (style);
        png (strips[i], style.fileName);
    }

    const auto vibrato = artwork::ControlArtwork::makeVibratoStrip();
    png (vibrato, "KQ_v.png");

    const auto white = juce::Colours::white;
    // The order of these six matters: makePreview passes them to paintWidgets, which draws them at
    // the menu, store, previous, next, help and settings places in turn. The symbols written after
    // them are not previewed.
    const juce::Image symbols[] = { SymbolArtwork::makeSymbol (Glyph::menu, 128, white),
                                    SymbolArtwork::makeSymbol (Glyph::add, 64, white),
                                    SymbolArtwork::makeSymbol (Glyph::arrowLeft, 128, white),
                                    SymbolArtwork::makeSymbol (Glyph::arrowRight, 128, white),
                                    SymbolArtwork::makeSymbol (Glyph::text, 256, white),
                                    SymbolArtwork::makeSymbol (Glyph::gears, 128, white) };
    png (symbols[0], "menu.png");
    png (symbols[1], "add_w64.png");
    png (symbols[2], "arrow_left_w128.png");
    png (symbols[3], "arrow_right_w128.png");
    png (symbols[4], "text_w256.png");
    png (symbols[5], "gears_w128.png");
    png (SymbolArtwork::makeSymbol (Glyph::cancel, 128, white), "cancel_w128.png");
    png (SymbolArtwork::makeSymbol (Glyph::search, 256, white), "search_w256.png");
    png (SymbolArtwork::makeSymbol (Glyph::text, 256, juce::Colour (0xff1e1e21)), "text_b256.png");
    png (SymbolArtwork::makeSymbol (Glyph::bin, 64, white), "del_w64.png");
    png (artwork::ManualArtwork::makeIcon(), "icon1024.png");

    auto jpeg = [&] (const juce::Image& image, const char* name)
    {
        const auto file = folder.getChildFile (name);
        const bool written = writeJpeg (image, file);
        std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        ok = ok && written;
    };

    jpeg (artwork::ManualArtwork::makeDrawbarPicture(), "drawbars.jpg");
    jpeg (artwork::ManualArtwork::makeEffectsPicture(), "effects.jpg");

    // A default File means no preview was asked for. The preview reuses the images above with a
    // default-constructed PanelState.
    if (preview != juce::File())
    {
        preview.getParentDirectory().createDirectory();
        const auto page = artwork::PanelArtwork::makePreview (background, strips, vibrato, symbols, {});
        const bool written = writePng (page, preview);
        std::cout << (written ? "wrote " : "FAILED ") << preview.getFullPathName() << "\n";
        ok = ok && written;
    }

    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    // Takes the resources folder and an optional preview path. Any other argument count prints
    // usage and returns 64, a code distinct from run's 0, 1 and 2.
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: KestrumArtwork <resources-folder> [<preview-png>]\n";
        return 64;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Arguments are read as UTF-8 and resolved against the working directory, so relative paths
    // start from where the tool is run.
    const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto preview = argc == 3 ? cwd.getChildFile (juce::String::fromUTF8 (argv[2])) : juce::File();
    return run (folder, preview);
}
