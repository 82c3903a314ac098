#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/Filmstrip.h"

/** A rotary control drawn as one frame of a filmstrip, optionally mirrored (reversed:
    the maximum shows the first frame and a drag down or to the left raises the value). */
class ImgRotaryKnob : public juce::Slider
{
public:
    ImgRotaryKnob (const juce::Image& filmstrip, int frameCount, bool reversed);

    /** The frame shown for a value; the first frame when the range is empty. */
    static int frameForValue (double value, double minimum, double maximum, int frameCount, bool reversed);

    int getCurrentFrame() const;
    bool isReversed() const noexcept { return reversed; }
    const Filmstrip& getFilmstrip() const noexcept { return filmstrip; }

    void paint (juce::Graphics& g) override;
    juce::String getTextFromValue (double value) override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

private:
    Filmstrip filmstrip;
    bool reversed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgRotaryKnob)
};
