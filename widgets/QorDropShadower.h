#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A soft drop shadow under another component: a sibling of its target, just large
    enough for the blurred shadow, with the target in front of it. The geometry is
    fixed when it is made; it draws nothing while the target is hidden.

    The shadower must not outlive its target: its owner deletes it first. */
class QorDropShadower : public juce::Component
{
public:
    /** shape: the shadow's outline in the target's coordinates; an empty path stands
        for the target's rectangle. The target should already have its parent. */
    QorDropShadower (juce::Component* target, juce::Colour colour, int radius, juce::Point<int> offset,
                     juce::Path shape);

    /** The shadow's outline in the shadower's coordinates (where the target lies). */
    const juce::Path& getShape() const noexcept { return shape; }

    void paint (juce::Graphics& g) override;

private:
    juce::Component* target = nullptr;
    juce::Colour colour;
    int radius = 0;
    juce::Point<int> offset;
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorDropShadower)
};
