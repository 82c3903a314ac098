#pragma once

#include <functional>

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

/** JUCE's on-screen keyboard with translucent coloured overlays over chosen keys (the
    bass octave mark), optional note numbers on the white keys, an optional bubble that
    shows a velocity (0..127) from the mouse height over the key, and a right-click
    callback.

    Message thread only. The notes it plays go into the MidiKeyboardState it was given, as
    with JUCE's keyboard; a right-button press plays nothing, and its release only calls
    onRightClick. The owner sets the overlay colours, the flags and the callback directly.
*/
class MidiKeyboardWithOverlays : public juce::MidiKeyboardComponent
{
public:
    /** A coloured area over one key; a transparent-black colour (0) takes the default
        overlay colour of the key's kind. */
    struct KeyOverlay
    {
        int note = 0;
        juce::Rectangle<float> area;
        juce::Colour colour;
    };

    MidiKeyboardWithOverlays (juce::MidiKeyboardState& keyboardState, Orientation keyboardOrientation);
    ~MidiKeyboardWithOverlays() override;

    /** Called with the note under the mouse (-1 for none) when the right button is released. */
    std::function<void (int note)> onRightClick;

    juce::Array<KeyOverlay> overlays;
    juce::Colour whiteKeyOverlayColour { 0x80ff0000 };
    juce::Colour blackKeyOverlayColour { 0x80ffff00 };
    bool showNoteNumbers = false;
    bool showVelocityBubble = false;

    /** Replaces the overlays by one per key of the lowest octave 36..47 that the keyboard
        shows, each over the key's rectangle of this moment (it does not follow later
        changes of size or range). */
    void markBassOctave();

    /** The velocity shown for a mouse height over a key of the given height:
        y x 127 / trunc (height - 1), or -1 when the key is too low to measure (1 pixel or less). */
    static int velocityForHeight (int mouseY, float keyHeight);

    juce::BubbleMessageComponent& getBubble() noexcept { return bubble; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

private:
    void fillOverlay (juce::Graphics& g, int note, juce::Colour defaultColour) const;
    int noteAt (juce::Point<float> position);

    juce::BubbleMessageComponent bubble { 150 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardWithOverlays)
};
