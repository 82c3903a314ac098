/*
 * Makes the knob its own look and feel. The constructor stores the drawing colours in the
 * LookAndFeel_V4 base and installs the knob as its own look and feel. The slider's painting then
 * calls drawRotarySlider, which reads those colours from the same base. Colour calls on the knob
 * itself go to the component, so the drawing colours change only through setKnobColour. The
 * destructor uninstalls the look and feel again.
 */
#include "widgets/QorCustomKnob.h"

QorCustomKnob::QorCustomKnob (const juce::String& name)
    : juce::Slider (name)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A drag of 256 pixels covers the whole range.
    setMouseDragSensitivity (256);

    // Qualified calls, because the using declarations make an unqualified setColour mean the
    // component's colour table.
    juce::LookAndFeel_V4::setColour (juce::Slider::backgroundColourId, juce::Colour (0xff404040));
    juce::LookAndFeel_V4::setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff606060));
    juce::LookAndFeel_V4::setColour (juce::Slider::thumbColourId, juce::Colour (0xffabab2a));

    setLookAndFeel (this);
}

QorCustomKnob::~QorCustomKnob()
{
    // The LookAndFeel_V4 base is declared second and so is destroyed before the Slider base; the
    // slider must stop pointing at it first.
    setLookAndFeel (nullptr);
}

void QorCustomKnob::setKnobColour (int colourId, juce::Colour colour)
{
    juce::LookAndFeel_V4::setColour (colourId, colour);
    // The colour lives on the look and feel, which does not repaint the component itself.
    repaint();
}

juce::Colour QorCustomKnob::getKnobColour (int colourId) const
{
    return juce::LookAndFeel_V4::findColour (colourId);
}

void QorCustomKnob::setInnerLabel (const juce::String& caption)
{
    innerLabel = caption;
}

float QorCustomKnob::radiusFor (int width, int height)
{
    // E.g. 60 x 50 gives min(30, 25) - 4 = 21; an odd size 61 halves to 30.
    return (float) juce::jmin (width / 2, height / 2) - 4.0f;
}

juce::Path QorCustomKnob::getShadowShape() const
{
    const float r = radiusFor (getWidth(), getHeight());
    juce::Path shape;
    // A circle of that radius around the knob's integer centre, in the knob's own coordinates.
    shape.addEllipse ((float) (getWidth() / 2) - r, (float) (getHeight() / 2) - r, 2.0f * r, 2.0f * r);
    return shape;
}

void QorCustomKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                      juce::Slider&)
{
    const float r = radiusFor (width, height);
    const float cx = (float) x + 0.5f * (float) width;
    const float cy = (float) y + 0.5f * (float) height;
    const juce::Rectangle<float> disc (cx - r, cy - r, 2.0f * r, 2.0f * r);

    // The disc is filled first; the caption, the rim and the notch are then drawn over it in that
    // order.
    g.setColour (juce::LookAndFeel_V4::findColour (juce::Slider::backgroundColourId));
    g.fillEllipse (disc);

    g.setFont (12.0f);
    g.setColour (juce::LookAndFeel_V4::findColour (juce::Slider::textBoxTextColourId));
    // The caption is centred in the disc's bounding square and shrunk to fit if needed.
    g.drawText (innerLabel, juce::Rectangle<int> ((int) (cx - r), (int) (cy - r), (int) (2.0f * r), (int) (2.0f * r)),
                juce::Justification::centred, true);

    g.setColour (juce::LookAndFeel_V4::findColour (juce::Slider::textBoxOutlineColourId));
    g.drawEllipse (disc, 1.0f);

    // A linear blend between the two angles; e.g. start 1.2 pi, end 2.8 pi and position 0.25 give
    // 1.6 pi.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    juce::Path notch;
    // A 3-pixel-wide bar from radius r in to 0.7 r, pointing straight up at angle 0; it is rotated
    // about the origin and then moved to the centre.
    notch.addRectangle (-1.5f, -r, 3.0f, 0.3f * r);
    g.setColour (juce::LookAndFeel_V4::findColour (juce::Slider::thumbColourId));
    g.fillPath (notch, juce::AffineTransform::rotation (angle).translated (cx, cy));
}
