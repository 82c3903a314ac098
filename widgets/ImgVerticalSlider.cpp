/*
 * A LinearVertical slider that paints its own background and handle pictures. The handle's top
 * edge moves across travel pixels, from travel at value 0 up to 0 at value 1, and the shadow is
 * moved to that height at each paint.
 */
#include "widgets/ImgVerticalSlider.h"

ImgVerticalSlider::ImgVerticalSlider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderSnapsToMousePosition (false);
}

void ImgVerticalSlider::setSliderImage (const juce::Image& image)
{
    if (image.isValid())
    {
        if (image != handleImage)
            handleImage = image;

        // A 200-pixel component with a 40-pixel handle has 160 pixels of travel, which is also the
        // drag length for the full range. An invalid image keeps the previous travel.
        travel = getHeight() - image.getHeight();
        // A handle as tall as the component leaves no travel; JUCE needs a positive extent.
        setMouseDragSensitivity (juce::jmax (1, travel));
    }

    repaint();
}

void ImgVerticalSlider::setBackgroundImage (const juce::Image& image)
{
    if (image.isValid() && image != backgroundImage)
        backgroundImage = image;

    repaint();
}

void ImgVerticalSlider::setHandleShadow (const juce::DropShadow& shadow)
{
    handleShadow = shadow;
    handleShadow.colour = handleShadow.colour.withAlpha ((juce::uint8) 0xff);
    // The given vertical offset is kept separately because each paint overwrites the shadow's
    // offset with this base plus the handle position.
    shadowBaseY = shadow.offset.y;
    shadowEnabled = true;
}

int ImgVerticalSlider::getHandleY() const
{
    // With travel 160, value 0.25 gives 120 and value 1 gives 0, the top.
    return (int) ((double) travel - (double) travel * getValue());
}

void ImgVerticalSlider::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    if (! handleImage.isValid())
        return;

    const int y = getHandleY();

    if (shadowEnabled)
    {
        handleShadow.offset.y = shadowBaseY + y;

        if (handleShadow.radius > 0)
        {
            handleShadow.drawForImage (g, handleImage);
        }
        else
        {
            // No blur: the handle's outline in the shadow colour.
            g.setColour (handleShadow.colour);
            // A single-channel copy drawn with the alpha-fill flag paints the handle's shape in
            // the current colour.
            g.drawImageAt (handleImage.convertedToFormat (juce::Image::SingleChannel), handleShadow.offset.x,
                           handleShadow.offset.y, true);
        }
    }

    g.drawImageAt (handleImage, 0, y);
}

void ImgVerticalSlider::mouseEnter (const juce::MouseEvent& e)
{
    // When the mouse enters, the slider is raised above its siblings and given focus.
    toFront (true);
    juce::Slider::mouseEnter (e);
}

void ImgVerticalSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // This replaces the base double-click handling, and the return value is delivered
    // asynchronously.
    if (isDoubleClickReturnEnabled())
        setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);
}

juce::String ImgVerticalSlider::getTextFromValue (double)
{
    return getTextValueSuffix();
}
