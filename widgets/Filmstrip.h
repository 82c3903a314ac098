#pragma once

#include <juce_graphics/juce_graphics.h>

/** A filmstrip: one tall image holding equal frames stacked from top to bottom.

    Frame width = image width, frame height = image height / frame count, both taken
    once. A frame count below 1 (a layout that gives none) is taken as 1, so the whole
    image is the first and only frame; a null image gives frames of size 0.
*/
class Filmstrip
{
public:
    Filmstrip() = default;
    Filmstrip (const juce::Image& image, int frameCount);

    const juce::Image& getImage() const noexcept { return image; }
    int getFrameCount() const noexcept { return frameCount; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    /** The source rectangle of frame k (outside the image for k outside the strip). */
    juce::Rectangle<int> getFrameArea (int frame) const noexcept;

    /** Draws frame k into the destination rectangle; a frame outside the strip or a
        null image draws nothing. */
    void drawFrame (juce::Graphics& g, int frame, juce::Rectangle<int> destination) const;

private:
    juce::Image image;
    int frameCount = 1;
    int frameWidth = 0;
    int frameHeight = 0;
};
