/*
 * Maps between a knob's top-left pixel position and two values from minimum to maximum. Each axis
 * uses a travel span computed from the current size, the knob size and the margin, so the mapping
 * follows resizing. Presses, drags and releases move the knob and report the values through
 * onChange.
 */
#include "widgets/QorPadXY.h"

namespace
{
// The knob's top-left coordinate on one axis for a mouse coordinate: its centre follows
// the mouse, limited to the travel from margin to margin + span.
int knobCoordinate (int mouse, int knobSize, int margin, int span)
{
    if (span <= 0)
        return margin;

    // Mouse 60, knob 20, margin 10, span 100: 60 - 10 = 50, which lies within 10..110, so the
    // result is 50.
    return juce::jlimit (margin, margin + span, mouse - knobSize / 2);
}

float valueOf (int knob, int margin, int span, float minimum, float maximum)
{
    if (span <= 0)
        return minimum;

    // The inverse of setValues: knob 60, margin 10, span 100 gives 50 / 100 = 0.5.
    return (float) (knob - margin) * (maximum - minimum) / (float) span + minimum;
}
} // namespace

QorPadXY::QorPadXY (const juce::Image& backgroundImage, const juce::Image& knobImage, int mx, int my)
    : background (backgroundImage)
    , knob (knobImage)
    , knobWidth (knobImage.isValid() ? knobImage.getWidth() : 0)
    , knobHeight (knobImage.isValid() ? knobImage.getHeight() : 0)
    , marginX (mx)
    , marginY (my)
{
    // Value 0 gives an offset of 0 whatever the span, so before any size is set the knob sits at
    // the margins.
    setValues (0.0f, 0.0f);
}

int QorPadXY::spanX() const noexcept
{
    // Width 200, margin 10, knob 20: 200 - 30 - 10 = 160, so the knob's left edge runs from 10 to
    // 170.
    return getWidth() - 3 * marginX - knobWidth / 2;
}

int QorPadXY::spanY() const noexcept
{
    return getHeight() - 3 * marginY - knobHeight / 2;
}

void QorPadXY::setValues (float x, float y)
{
    knobX = (int) ((float) spanX() * (x - minimum) / (maximum - minimum) + (float) marginX);
    knobY = (int) ((float) spanY() * (y - minimum) / (maximum - minimum) + (float) marginY);
    repaint();
}

void QorPadXY::moveKnobTo (juce::Point<int> mouse)
{
    knobX = knobCoordinate (mouse.x, knobWidth, marginX, spanX());
    knobY = knobCoordinate (mouse.y, knobHeight, marginY, spanY());
    repaint();

    if (onChange)
        onChange (valueOf (knobX, marginX, spanX(), minimum, maximum),
                  valueOf (knobY, marginY, spanY(), minimum, maximum));
}

void QorPadXY::mouseDown (const juce::MouseEvent& e)
{
    moveKnobTo (e.getPosition());

    if (onMouseButton)
        onMouseButton (e);
}

void QorPadXY::mouseDrag (const juce::MouseEvent& e)
{
    moveKnobTo (e.getPosition());
}

void QorPadXY::mouseUp (const juce::MouseEvent& e)
{
    // A release also moves the knob, reports the values and calls onMouseButton.
    mouseDown (e);
}

void QorPadXY::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    if (knob.isValid())
        g.drawImageAt (knob, knobX, knobY);
}
