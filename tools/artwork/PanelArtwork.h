#pragma once

// The MAIN page: its background (the organ's control panel) and a preview of
// the page with every control drawn at its place, as the editor shows it.

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** What the preview shows the controls at. */
struct PanelState
{
    float drawbars[6] { 0.8f, 1.0f, 0.667f, 0.444f, 1.0f, 0.556f };
    bool vibratoOn = true;
    float effects[8] { 0.35f, 0.6f, 0.4f, 1.0f, 0.3f, 0.5f, 0.5f, 0.5f };
    float volume = 0.72f;
    juce::String programName { "1: Sixties Combo" };
};

class PanelArtwork
{
public:
    /** Paints the 1024 x 512 background in page coordinates (any transform may be set on g). */
    static void paintBackground (juce::Graphics& g);

    /** The background picture KQ_bg.png. */
    static juce::Image makeBackground();

    /** The page as the editor shows it: the background, the strips' frames at
        their places, and the toolkit's own widgets drawn as they draw themselves. */
    static juce::Image makePreview (const juce::Image& background, const juce::Image* drawbarStrips,
                                    const juce::Image& vibratoStrip, const juce::Image* symbols,
                                    const PanelState& state);

    /** The same page drawn with vectors only, in page coordinates under any
        transform (for the manual's pictures). */
    static void paintPageVector (juce::Graphics& g, const PanelState& state);

    /** The delay and reverb section alone on the cabinet finish, in page
        coordinates (the finish extends to x 2048 for framing). */
    static void paintEffectsVector (juce::Graphics& g, const PanelState& state);

    /** Draws the toolkit-drawn widgets (effect sliders with captions and shadows,
        volume knob, program box, logo) in page coordinates. symbols: menu, add,
        left, right, help, settings pictures (may be null to skip them). */
    static void paintWidgets (juce::Graphics& g, const PanelState& state, const juce::Image* symbols);
};
} // namespace artwork
