/*
 * Extends JUCE's keyboard: each key is drawn as the base draws it, then any overlay listed for
 * that note is filled over it, and white keys can be labelled with their numbers. Left-button
 * input passes to the base so notes reach the shared keyboard state, while right-button input is
 * kept from it. A mouse move can pop up a child bubble with a velocity derived from the mouse
 * height.
 */
#include "widgets/MidiKeyboardWithOverlays.h"

#include <cmath>

MidiKeyboardWithOverlays::MidiKeyboardWithOverlays (juce::MidiKeyboardState& keyboardState, Orientation keyboardOrientation)
    : juce::MidiKeyboardComponent (keyboardState, keyboardOrientation)
{
    // The bubble starts hidden and appears only when mouseMove calls showAt.
    addChildComponent (bubble);
    bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffffffff));
}

MidiKeyboardWithOverlays::~MidiKeyboardWithOverlays() = default;

void MidiKeyboardWithOverlays::markBassOctave()
{
    overlays.clearQuick();
    repaint();

    // Notes 36 to 47 are one octave of twelve keys.
    for (int note = 36; note <= 47; ++note)
    {
        // Keys outside the keyboard's range have no rectangle.
        if (note < getRangeStart() || note > getRangeEnd())
            continue;

        // The key rectangle is moved to the top of the keyboard. The default colour, transparent
        // black, makes fillOverlay use the default colour for the key's kind.
        overlays.add ({ note, getRectangleForKey (note).withY (0.0f), juce::Colour() });
    }

    repaint();
}

int MidiKeyboardWithOverlays::velocityForHeight (int mouseY, float keyHeight)
{
    const auto divisor = (int) (keyHeight - 1.0f);

    if (divisor <= 0)
        return -1;

    // A key 101 pixels high gives a divisor of 100, so a mouse at y 50 shows 6350 / 100 = 63. A
    // key 1.5 pixels high gives a divisor of 0 and returns -1.
    return (mouseY * 127) / divisor;
}

int MidiKeyboardWithOverlays::noteAt (juce::Point<float> position)
{
    return getNoteAndVelocityAtPosition (position).note;
}

void MidiKeyboardWithOverlays::mouseMove (const juce::MouseEvent& e)
{
    if (showVelocityBubble)
    {
        const int note = noteAt (e.position);

        // Over the scroll buttons, or over a key too low to measure, there is no velocity to show.
        if (note >= 0)
        {
            const auto key = getRectangleForKey (note);
            const int shownVelocity = velocityForHeight (e.getPosition().y, key.getHeight());

            if (shownVelocity >= 0)
            {
                juce::AttributedString text;
                text.append (juce::String (shownVelocity));
                // The bubble points at the key's rectangle and hides itself after 1000 ms.
                bubble.showAt (key.toNearestInt(), text, 1000);
            }
        }
    }

    // The base still receives the move so it can track the key under the mouse.
    juce::MidiKeyboardComponent::mouseMove (e);
}

void MidiKeyboardWithOverlays::mouseDown (const juce::MouseEvent& e)
{
    // Keeping right-button presses and drags from the base means they play no note.
    if (e.mods.isRightButtonDown())
        return;

    juce::MidiKeyboardComponent::mouseDown (e);
}

void MidiKeyboardWithOverlays::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    juce::MidiKeyboardComponent::mouseDrag (e);
}

void MidiKeyboardWithOverlays::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick (noteAt (e.getPosition().toFloat()));

        return;
    }

    juce::MidiKeyboardComponent::mouseUp (e);
}

void MidiKeyboardWithOverlays::fillOverlay (juce::Graphics& g, int note, juce::Colour defaultColour) const
{
    // Only the first overlay for a note is filled; any later duplicates are ignored.
    for (const auto& overlay : overlays)
    {
        if (overlay.note != note)
            continue;

        g.setColour (overlay.colour.getARGB() == 0 ? defaultColour : overlay.colour);
        g.fillRect (overlay.area);
        return;
    }
}

void MidiKeyboardWithOverlays::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour lineColour,
                                              juce::Colour textColour)
{
    // The base key is drawn first so the translucent overlay and the number lie on top of it.
    juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);
    fillOverlay (g, midiNoteNumber, whiteKeyOverlayColour);

    if (showNoteNumbers)
    {
        g.setColour (textColour);
        // The font height is 80% of the key width, capped at 10, and squeezed to 80% of its normal
        // width.
        g.setFont (juce::Font (juce::jmin (getKeyWidth() * 0.8f, 10.0f)).withHorizontalScale (0.8f));
        // The text is centred at the bottom of the key's area less its lowest 16 pixels. The sizes
        // are clamped at 0, so a tiny key gives an empty rectangle rather than a negative one.
        g.drawText (juce::String (midiNoteNumber),
                    juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                            juce::jmax (area.getHeight() - 16.0f, 0.0f)),
                    juce::Justification::centredBottom, false);
    }
}

void MidiKeyboardWithOverlays::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour noteFillColour)
{
    juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);
    fillOverlay (g, midiNoteNumber, blackKeyOverlayColour);
}
