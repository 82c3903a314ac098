/*
 * A Slider whose value picks a filmstrip frame through frameForValue each time it paints. The
 * constructor fixes a 0..1 range, no text box and a relative drag, and the proportion overrides
 * mirror the mapping when the knob is reversed.
 */
#include "widgets/ImgRotaryKnob.h"

ImgRotaryKnob::ImgRotaryKnob (const juce::Image& image, int frameCount, bool isReversed)
    : filmstrip (image, frameCount)
    , reversed (isReversed)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderSnapsToMousePosition (false);
    // A drag of 128 pixels covers the whole range.
    setMouseDragSensitivity (128);
}

int ImgRotaryKnob::frameForValue (double value, double minimum, double maximum, int frameCount, bool isReversed)
{
    // An empty range (Max equal to Min) would divide by zero: it shows the first frame.
    if (! (maximum > minimum))
        return 0;

    const double v = isReversed ? maximum - value : value;
    // The result is truncated. With a 0..1 range and 64 frames, value 0.5 gives 0.5 x 63 = 31.5,
    // which is frame 31; a reversed knob at value 1 gives frame 0.
    return (int) ((v - minimum) / (maximum - minimum) * (double) (juce::jmax (1, frameCount) - 1));
}

int ImgRotaryKnob::getCurrentFrame() const
{
    return frameForValue (getValue(), getMinimum(), getMaximum(), filmstrip.getFrameCount(), reversed);
}

void ImgRotaryKnob::paint (juce::Graphics& g)
{
    // A disabled knob draws its frame at 20% opacity.
    if (! isEnabled())
        g.setOpacity (0.2f);

    filmstrip.drawFrame (g, getCurrentFrame(), { 0, 0, filmstrip.getFrameWidth(), filmstrip.getFrameHeight() });
}

juce::String ImgRotaryKnob::getTextFromValue (double)
{
    return getTextValueSuffix();
}

double ImgRotaryKnob::proportionOfLengthToValue (double proportion)
{
    const double standard = juce::Slider::proportionOfLengthToValue (proportion);
    // On the default 0..1 range, a reversed knob turns proportion 0.25 into value 0.75.
    return reversed ? getMaximum() - standard : standard;
}

double ImgRotaryKnob::valueToProportionOfLength (double value)
{
    const double standard = juce::Slider::valueToProportionOfLength (value);
    return reversed ? getMaximum() - standard : standard;
}
