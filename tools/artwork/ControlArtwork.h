#pragma once

// The image-strip controls of the MAIN page: six drawbars (ten frames each,
// frame 0 = pulled out fully, as the layout runs them reversed) and the
// vibrato rocker (frame 0 off, frame 1 on).

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
struct DrawbarStyle
{
    const char* fileName;
    const char* marking; // printed on the tab
    juce::Colour tab;    // tab and shaft colour
    juce::Colour ink;    // colour of the marking and the shaft numerals
};

class ControlArtwork
{
public:
    static constexpr int numDrawbarStyles = 6;
    static const DrawbarStyle drawbarStyles[numDrawbarStyles];

    /** Paints one drawbar frame into (0, 0, 63, 352), pulled out by 0 to 9 steps. */
    static void paintDrawbar (juce::Graphics& g, const DrawbarStyle& style, int stepsOut);

    /** The ten-frame strip (63 x 3520): frame k shows the drawbar pulled out by 9 - k steps. */
    static juce::Image makeDrawbarStrip (const DrawbarStyle& style);

    /** Paints the vibrato rocker into (0, 0, 41, 129). */
    static void paintVibratoSwitch (juce::Graphics& g, bool on);

    /** The two-frame strip (41 x 258): off, on. */
    static juce::Image makeVibratoStrip();
};
} // namespace artwork
