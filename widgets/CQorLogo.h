#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The maker's logo: three outlined boxes with the letters of the maker prefix and a small gear
    in the corner of the last box. The owner tints it through colour and spins the gear through
    angle (an angular step added at every paint), then repaints. A click reports onClick. */
class CQorLogo : public juce::Component
{
public:
    CQorLogo();

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Called on every mouse release over the logo, with any button. */
    std::function<void (const juce::MouseEvent&)> onClick;

    /** The letter boxes and the area the gear is fitted into, as the last paint laid them out. */
    std::array<juce::Rectangle<float>, 3> boxes;
    juce::Rectangle<float> symbolArea;

    /** The gear outline; every paint transforms it in place. */
    juce::Path symbol;

    /** Colour of every stroke, letter and the gear. */
    juce::Colour colour{ 0xffffffff };

    /** Rotation in radians added to the gear at each paint (none when 0 or less). */
    float angle = 0.0f;

    /** The gear outline as a path stream (Path::loadPathFromStream): a 16-tooth gear centred in
        a square of about 17.9 units, followed by two zero bytes. */
    static const unsigned char pathData[837];

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CQorLogo)
};
