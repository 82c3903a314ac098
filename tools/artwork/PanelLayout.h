#pragma once

// Where the controls of the MAIN page sit (the shipped layout, MainUI.xml):
// the background frames these places and draws nothing inside them.

#include <juce_graphics/juce_graphics.h>

namespace artwork::layout
{
constexpr int pageWidth = 1024;
constexpr int pageHeight = 512;

constexpr int drawbarWidth = 63;
constexpr int drawbarHeight = 352;
constexpr int drawbarFrames = 10;
constexpr int drawbarTop = 138;
constexpr int numDrawbars = 6;
constexpr int drawbarX[numDrawbars] = { 27, 94, 161, 228, 358, 425 };

constexpr int vibratoWidth = 41;
constexpr int vibratoHeight = 129;
constexpr int vibratoFrames = 2;
const juce::Rectangle<int> vibrato { 560, 234, vibratoWidth, vibratoHeight };

// The eight effect sliders (150 x 30 bars; their 24-pixel captions sit directly above).
constexpr int numEffectSliders = 8;
const juce::Rectangle<int> effectSlider[numEffectSliders] = { { 700, 220, 150, 30 }, { 700, 280, 150, 30 },
                                                              { 700, 340, 150, 30 }, { 700, 400, 150, 30 },
                                                              { 860, 220, 150, 30 }, { 860, 280, 150, 30 },
                                                              { 860, 340, 150, 30 }, { 860, 400, 150, 30 } };
const char* const effectCaption[numEffectSliders] = { "DELAY LEVEL",  "TIME",  "REPEAT", "SPREAD",
                                                      "REVERB LEVEL", "DECAY", "DAMP",   "SIZE" };
constexpr int captionHeight = 24;

// The program row and the top-right controls.
const juce::Rectangle<int> menuButton { 356, 20, 32, 32 };
const juce::Rectangle<int> programBox { 392, 20, 240, 32 };
const juce::Rectangle<int> storeButton { 638, 20, 32, 32 };
const juce::Rectangle<int> prevButton { 672, 20, 32, 32 };
const juce::Rectangle<int> nextButton { 710, 20, 32, 32 };
const juce::Rectangle<int> helpButton { 920, 85, 40, 40 };
const juce::Rectangle<int> settingsButton { 970, 85, 40, 40 };
const juce::Rectangle<int> volumeKnob { 865, 78, 50, 50 };
const juce::Rectangle<int> logo { pageWidth - 162, 15, 150, 50 };
} // namespace artwork::layout
