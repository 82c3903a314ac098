#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about overlay: a colour-cycling escape-time fractal covering the whole component with the
    credits and version text over it while frameCounter is below 750. showCredits fades it in; a
    mouse press fades it out and hides it. The owner advances frameCounter and repaints. */
class QorAnimatedAboutScreen : public juce::Component
{
public:
    static constexpr int creditFrames = 750;

    QorAnimatedAboutScreen();

    /** Builds the credits text, brings the screen to the front with the keyboard focus and fades
        it in over 250 ms. */
    void showCredits();

    /** The build date of the program as day, abbreviated month and year ("13 Dec 2026"). */
    static juce::String getBuildDate();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Draws the fractal into fractalImage with the current hue offset. */
    void renderFractal();

    juce::String credits;
    int frameCounter = 0;
    float huePhase = 0.9f;
    juce::Image fractalImage{ juce::Image::RGB, 512, 256, true };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorAnimatedAboutScreen)
};
