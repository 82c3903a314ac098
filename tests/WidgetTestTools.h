#pragma once

// Helpers for the widget tests: headless snapshots, pixel checks, filmstrips with one
// colour per frame, and mouse events handed straight to a component's handlers.

#include <cstdlib>

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrum::test
{
/** Paints the component (and its children) into a fresh ARGB image at 100 %. */
inline juce::Image snapshot (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** True when two colours differ by at most `tolerance` in every channel. */
inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
           && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                          int tolerance = 2)
{
    const auto actual = image.getPixelAt (x, y);

    if (coloursNear (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** The colour of frame k of the test filmstrips: distinct for k = 0..11. */
inline juce::Colour frameColour (int k)
{
    return juce::Colour::fromRGB ((juce::uint8) (20 + 19 * k), (juce::uint8) (230 - 17 * k),
                                  (juce::uint8) ((k % 2) != 0 ? 200 : 40));
}

/** A filmstrip of `frames` frames of width x frameHeight, frame k filled with frameColour (k). */
inline juce::Image makeFilmstrip (int width, int frameHeight, int frames)
{
    juce::Image image (juce::Image::ARGB, width, frameHeight * frames, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    for (int k = 0; k < frames; ++k)
    {
        g.setColour (frameColour (k));
        g.fillRect (0, k * frameHeight, width, frameHeight);
    }

    return image;
}

/** The frame (0..11) whose colour the pixel shows, or -1 for none. */
inline int frameAt (const juce::Image& image, int x, int y, int frames = 12)
{
    const auto c = image.getPixelAt (x, y);

    for (int k = 0; k < frames; ++k)
        if (coloursNear (c, frameColour (k), 3))
            return k;

    return -1;
}

inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

/** A mouse event for `target` at a position in its own coordinates. */
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position,
                                      juce::Point<float> mouseDownPosition, bool wasDragged,
                                      juce::ModifierKeys mods = juce::ModifierKeys (
                                          juce::ModifierKeys::leftButtonModifier),
                                      int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &target, &target, now, mouseDownPosition, now, clicks, wasDragged);
}

/** Press at `from`, optionally drag through `to`, and release there: the handlers that a
    real click or drag reaches, called directly. */
inline void clickOrDrag (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                         juce::ModifierKeys buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const bool dragged = from.getDistanceFrom (to) > 2.0f;
    target.mouseDown (mouseEventAt (target, from, from, false, buttons));

    if (dragged)
        target.mouseDrag (mouseEventAt (target, to, from, true, buttons));

    target.mouseUp (mouseEventAt (target, to, from, dragged, buttons));
}

inline void click (juce::Component& target, juce::Point<float> at,
                   juce::ModifierKeys buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    clickOrDrag (target, at, at, buttons);
}

/** Writes an image as PNG to the temporary folder when KESTRUM_WIDGET_PNG is set (for
    looking at what the widgets draw). */
inline void writePng (const juce::Image& image, const juce::String& name)
{
    if (std::getenv ("KESTRUM_WIDGET_PNG") == nullptr)
        return;

    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace kestrum::test
