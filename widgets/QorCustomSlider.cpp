/*
 * Draws a flat horizontal slider with a square thumb. In mobile style it sorts each drag into a
 * vertical or horizontal gesture before the slider may move. The gesture is decided once per
 * press, and mouseUp resets it, so every new drag starts undecided.
 */
#include "widgets/QorCustomSlider.h"

// The thumb is 4 pixels shorter than the height and as wide as it is tall, which matches the
// 2-pixel inset that paint leaves above and below it.
QorCustomSlider::QorCustomSlider (int width, int height, bool isMobileStyle)
    : mobileStyle (isMobileStyle)
    , trackWidth (width)
    , thumbWidth (height - 4)
{
    setSize (width, height);
    repaint();
    setSliderStyle (juce::Slider::LinearHorizontal);
    setSliderSnapsToMousePosition (false);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setScrollWheelEnabled (false);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
}

void QorCustomSlider::setSliderColour (juce::Colour colour)
{
    sliderColour = colour;
    repaint();
}

float QorCustomSlider::thumbXForValue (double value, double minimum, double maximum, int track, int thumb)
{
    // The thumb formula divides by the maximum (the minimum is taken as 0): an empty
    // range, or one ending at 0, puts the thumb at the start of the track.
    if (maximum == 0.0 || ! (maximum > minimum))
        return 2.0f;

    // Example: track 200, thumb 16, value 50 of maximum 100 gives 180 * 0.5 + 2 = 92. The maximum
    // value gives 182, which leaves the same 2-pixel margin at the right end as at the left.
    return (float) (track - thumb - 4) * (float) value / (float) maximum + 2.0f;
}

void QorCustomSlider::paint (juce::Graphics& g)
{
    const auto w = (float) trackWidth;
    const auto h = (float) getHeight();
    const auto t = (float) thumbWidth;

    g.setColour (sliderColour.darker (1.0f).darker (1.0f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    const float x = thumbXForValue (getValue(), getMinimum(), getMaximum(), trackWidth, thumbWidth);
    g.setColour (sliderColour);
    g.fillRoundedRectangle (x, 2.0f, t, h - 4.0f, 5.0f);

    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 5.0f, 1.0f);
}

void QorCustomSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (mobileStyle)
    {
        if (gesture == vertical)
            return;

        if (gesture == undecided)
        {
            const auto delta = e.position - e.mouseDownPosition;
            const int dx = juce::roundToInt (delta.x);
            const int dy = juce::roundToInt (delta.y);

            // Vertical movement is checked first, so a diagonal drag past the threshold on both
            // axes counts as vertical.
            if (std::abs (dy) > dragThreshold)
            {
                gesture = vertical;
                return;
            }

            if (std::abs (dx) <= dragThreshold)
                return;

            gesture = horizontal;
            setViewportIgnoreDragFlag (true);
        }
    }

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void QorCustomSlider::mouseUp (const juce::MouseEvent& e)
{
    if (mobileStyle)
    {
        setViewportIgnoreDragFlag (false);
        gesture = undecided;
    }

    juce::Slider::mouseUp (e);
}
