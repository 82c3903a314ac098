#pragma once

// Pictures outside the editor: the instrument's icon and the manual's
// pictures of the drawbar and effects sections.

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
class ManualArtwork
{
public:
    /** 1024 x 1024 icon: six drawbars on the aluminium plate under the wordmark. */
    static juce::Image makeIcon();

    /** 615 x 367: the drawbars and the vibrato rocker, drawn from the page's vectors. */
    static juce::Image makeDrawbarPicture();

    /** 330 x 261: the delay and reverb section. */
    static juce::Image makeEffectsPicture();
};
} // namespace artwork
