#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/Filmstrip.h"

/** A needle meter: a background picture with one frame of a needle filmstrip over it. */
class NeedleVuMeter : public juce::Component
{
public:
    NeedleVuMeter (const juce::Image& background, const juce::Image& needleFilmstrip, int frameCount);

    /** Chooses the needle frame (frame count - 1) x value, not clamped: a value outside
        0..1 chooses a frame outside the strip, which draws no needle. */
    void setValue (float value);

    int getCurrentFrame() const noexcept { return currentFrame; }
    const Filmstrip& getFilmstrip() const noexcept { return needle; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image background;
    Filmstrip needle;
    int currentFrame = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVuMeter)
};
