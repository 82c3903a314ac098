#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical fader drawn from two pictures: an optional background and a handle that
    travels from the bottom (value 0) to the top (value 1), optionally with a shadow. */
class ImgVerticalSlider : public juce::Slider
{
public:
    ImgVerticalSlider();

    /** Sets the handle picture; the travel (component height minus handle height)
        becomes the drag extent. The component must have its final height first. */
    void setSliderImage (const juce::Image& handleImage);

    void setBackgroundImage (const juce::Image& backgroundImage);

    /** The handle's shadow; its colour is used opaque. */
    void setHandleShadow (const juce::DropShadow& shadow);

    int getTravel() const noexcept { return travel; }

    /** The handle's top edge for the current value. */
    int getHandleY() const;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTextFromValue (double value) override;

private:
    juce::Image handleImage;
    juce::Image backgroundImage;
    int travel = 0;
    juce::DropShadow handleShadow;
    bool shadowEnabled = false;
    int shadowBaseY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgVerticalSlider)
};
