/*
 * Paints a shadow under another component from a sibling placed behind it. The constructor fixes
 * the bounds and outline once, and paint draws them with or without blur.
 */
#include "widgets/QorDropShadower.h"

QorDropShadower::QorDropShadower (juce::Component* targetComponent, juce::Colour shadowColour, int shadowRadius,
                                  juce::Point<int> shadowOffset, juce::Path targetShape)
    : target (targetComponent)
    , colour (shadowColour)
    , radius (shadowRadius)
    , offset (shadowOffset)
{
    if (target == nullptr)
        return;

    const auto t = target->getBounds();
    // The shadower covers the target moved by the offset and grown by the radius on each side:
    // target (10, 20, 100 x 50), radius 8 and offset (3, 4) give (5, 16, 116 x 66).
    setBounds (t.getX() + offset.x - radius, t.getY() + offset.y - radius, juce::jmax (0, t.getWidth() + 2 * radius),
               juce::jmax (0, t.getHeight() + 2 * radius));

    // Brings the outline into shadower coordinates: (5, 4) in the example, where the target's
    // corner lies.
    const auto shift = juce::AffineTransform::translation ((float) (radius - offset.x), (float) (radius - offset.y));

    if (targetShape.isEmpty())
        shape.addRectangle (0.0f, 0.0f, (float) t.getWidth(), (float) t.getHeight());
    else
        shape = std::move (targetShape);

    shape.applyTransform (shift);

    // A target without a parent has no place for a shadow: the shadower stays unattached.
    if (auto* parent = target->getParentComponent())
    {
        parent->addAndMakeVisible (this);
        // Adding puts the shadower on top, so the target is brought back in front of it.
        target->toFront (false);
    }
    else
    {
        setVisible (true);
    }
}

void QorDropShadower::paint (juce::Graphics& g)
{
    if (target == nullptr || ! target->isVisible())
        return;

    if (radius > 0)
    {
        juce::DropShadow (colour, radius, offset).drawForPath (g, shape);
    }
    else
    {
        // No blur: a hard-edged copy of the shape.
        g.setColour (colour);
        g.fillPath (shape, juce::AffineTransform::translation ((float) offset.x, (float) offset.y));
    }
}
