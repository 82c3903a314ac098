#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/Filmstrip.h"

/** A frame player: shows the frame of a filmstrip that a position from 0 to 1 selects. */
class ImgAnimation : public juce::Component
{
public:
    ImgAnimation (const juce::Image& filmstrip, int frameCount);

    /** Selects frame (frame count - 1) x position, clamped to the strip. */
    void setPosition (float position);

    float getPosition() const noexcept { return position; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    const Filmstrip& getFilmstrip() const noexcept { return filmstrip; }

    void paint (juce::Graphics& g) override;

private:
    Filmstrip filmstrip;
    float position = 0.0f;
    int currentFrame = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgAnimation)
};
