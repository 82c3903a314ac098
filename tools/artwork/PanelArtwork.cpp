/*
 * Paints the MAIN page. The static background covers the cabinet, the header, the seats at the top
 * right and the drawbar and effects plates. The live widgets go over it: effect sliders, volume
 * knob, program box, command symbols and the logo. Background and widgets read the same layout
 * constants, so they line up with the controls placed at those rectangles. makeBackground renders
 * the background once, and makePreview composites it with prebuilt strips and the widgets.
 * paintPageVector and paintEffectsVector paint directly as vectors so the manual can crop and
 * scale them; both routes use the same reversed drawbar frame mapping.
 */
#include "PanelArtwork.h"

#include "ArtworkKit.h"
#include "ControlArtwork.h"
#include "PanelLayout.h"

namespace artwork
{
namespace
{
using namespace layout;

constexpr int headerHeight = 64;
constexpr int trimHeight = 6;

// Plate and frame rectangles in page coordinates. ManualArtwork's crop rectangles are measured
// from drawbarPlate and effectsPlate, so moving these shifts the manual's framing.
const juce::Rectangle<float> drawbarPlate { 12.0f, 84.0f, 670.0f, 420.0f };
const juce::Rectangle<float> effectsPlate { 688.0f, 146.0f, 326.0f, 302.0f };
const juce::Rectangle<float> programBezel { 346.0f, 11.0f, 406.0f, 50.0f };
const juce::Rectangle<float> vibratoFrame { 526.0f, 190.0f, 110.0f, 204.0f };
const juce::Rectangle<float> badge { 526.0f, 414.0f, 110.0f, 70.0f };
const juce::Rectangle<float> modelPlate { 688.0f, 462.0f, 326.0f, 38.0f };

void drawTexture (juce::Graphics& g, const juce::Image& texture, juce::Rectangle<float> area)
{
    // Images are drawn with the opacity of the current colour: make it opaque.
    g.setOpacity (1.0f);
    g.drawImageTransformed (texture, juce::AffineTransform::translation (area.getX(), area.getY()));
}

/** A thin rule with a highlight below (engraved into metal). */
void engravedLine (juce::Graphics& g, float x1, float y1, float x2, float y2, juce::Colour ink, float lightAlpha)
{
    g.setColour (ink);
    g.drawLine (x1, y1, x2, y2, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (lightAlpha));
    // The highlight is offset 1 px right of a vertical rule and 1 px below a horizontal one,
    // giving the lit lower edge of a groove.
    g.drawLine (x1 + (x1 == x2 ? 1.0f : 0.0f), y1 + (y1 == y2 ? 1.0f : 0.0f), x2 + (x1 == x2 ? 1.0f : 0.0f),
                y2 + (y1 == y2 ? 1.0f : 0.0f), 1.0f);
}

/** A section title centred over a span, with rules running out to its ends. */
void sectionTitle (juce::Graphics& g, const juce::String& text, float x1, float x2, float y, juce::Colour ink,
                   float lightAlpha, float size = 14.0f)
{
    const auto font = ArtworkKit::gothic (size, true, 0.18f);
    // The 14 px of padding leaves 7 px each side of the lettering, and the rules stop 2 px further
    // out.
    const float textWidth = font.getStringWidthFloat (text) + 14.0f;
    const float cx = (x1 + x2) * 0.5f;
    ArtworkKit::print (g, text, { cx - textWidth * 0.5f, y, textWidth, size + 2.0f }, font, ink,
                       juce::Justification::centred, lightAlpha);

    // The rule is snapped to a pixel centre so the 1 px lines stay crisp: y 97 and size 14 give
    // round (104.7) + 0.5 = 105.5. Both ends then turn down into 6 px ticks at x1 and x2.
    const float ruleY = std::round (y + size * 0.55f) + 0.5f;
    engravedLine (g, x1, ruleY, cx - textWidth * 0.5f - 2.0f, ruleY, ink.withAlpha (0.75f), lightAlpha * 0.8f);
    engravedLine (g, cx + textWidth * 0.5f + 2.0f, ruleY, x2, ruleY, ink.withAlpha (0.75f), lightAlpha * 0.8f);
    engravedLine (g, x1, ruleY, x1, ruleY + 6.0f, ink.withAlpha (0.75f), lightAlpha * 0.8f);
    engravedLine (g, x2, ruleY, x2, ruleY + 6.0f, ink.withAlpha (0.75f), lightAlpha * 0.8f);
}

// Bottom layer of the page; every later painter draws over it. Two faint gradients darken the
// finish towards the bottom and the right.
void paintCabinet (juce::Graphics& g)
{
    const juce::Rectangle<float> page (0.0f, 0.0f, (float) pageWidth, (float) pageHeight);

    // Black crinkle finish of the cabinet top.
    drawTexture (g, ArtworkKit::grain (pageWidth, pageHeight, palette::charcoal, 0.045f, 11), page);
    juce::ColourGradient light (juce::Colours::white.withAlpha (0.06f), 0.0f, 0.0f,
                                juce::Colours::black.withAlpha (0.28f), 0.0f, (float) pageHeight, false);
    g.setGradientFill (light);
    g.fillRect (page);
    juce::ColourGradient sideLight (juce::Colours::white.withAlpha (0.04f), 0.0f, 0.0f,
                                    juce::Colours::black.withAlpha (0.12f), (float) pageWidth, 0.0f, false);
    g.setGradientFill (sideLight);
    g.fillRect (page);
}

void paintHeader (juce::Graphics& g)
{
    const juce::Rectangle<float> header (0.0f, 0.0f, (float) pageWidth, (float) headerHeight);
    drawTexture (g, ArtworkKit::grain (pageWidth, headerHeight, palette::headerBlack, 0.03f, 23), header);
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.07f), 0.0f, 0.0f,
                                juce::Colours::black.withAlpha (0.3f), 0.0f, header.getBottom(), false);
    g.setGradientFill (sheen);
    g.fillRect (header);

    // The chrome trim, a thin brick-red pin stripe under it, then their shadow on the panel.
    const juce::Rectangle<float> trim (0.0f, header.getBottom(), header.getWidth(), (float) trimHeight);
    g.setGradientFill (ArtworkKit::chromeGradient (trim.getY(), trim.getBottom(), 0.0f));
    g.fillRect (trim);
    g.setColour (palette::brickRed);
    g.fillRect (0.0f, trim.getBottom(), header.getWidth(), 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, trim.getBottom() + 2.0f,
                                             juce::Colours::transparentBlack, 0.0f, trim.getBottom() + 12.0f, false));
    // Moving the trim rectangle down by trimHeight + 2 puts the shadow band right under the pin
    // stripe, y 72 to 82, the same span as its gradient.
    g.fillRect (trim.translated (0.0f, (float) trimHeight + 2.0f).withHeight (10.0f));

    // Wordmark: chrome letters with a soft shadow.
    const auto wordFont = ArtworkKit::gothic (44.0f, true, 0.02f);
    const auto word = ArtworkKit::textPath ("Kestrum", wordFont, { 24.0f, 6.0f, 220.0f, 48.0f },
                                            juce::Justification::centredLeft);
    ArtworkKit::castShadow (g, word, 0.8f, 3, { 1, 2 });
    const auto bounds = word.getBounds();
    g.setGradientFill (ArtworkKit::chromeGradient (bounds.getY(), bounds.getBottom(), bounds.getX()));
    g.fillPath (word);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (word, juce::PathStrokeType (0.6f));

    // The subtitle column starts 14 px after the wordmark's measured right edge, so it follows the
    // lettering's real width rather than its 220 px box.
    const float subX = bounds.getRight() + 14.0f;
    const auto subFont = ArtworkKit::narrow (11.0f, true, 0.28f);
    ArtworkKit::print (g, "TRANSISTOR", { subX, 17.0f, 120.0f, 12.0f }, subFont, palette::printLight.withAlpha (0.8f),
                       juce::Justification::centredLeft);
    ArtworkKit::print (g, "COMBO ORGAN", { subX, 31.0f, 120.0f, 12.0f }, subFont,
                       palette::printLight.withAlpha (0.8f), juce::Justification::centredLeft);
    g.setColour (palette::brickRed);
    g.fillRect (subX, 45.0f, 66.0f, 2.0f);

    // The program row sits in a recessed display bezel with a chrome rim.
    juce::Path bezelPath;
    bezelPath.addRoundedRectangle (programBezel, 7.0f);
    g.setGradientFill (ArtworkKit::chromeGradient (programBezel.getY(), programBezel.getBottom(), 0.0f));
    g.fillPath (bezelPath);
    const auto well = programBezel.reduced (2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050506), 0.0f, well.getY(), juce::Colour (0xff151518),
                                             0.0f, well.getBottom(), false));
    g.fillRoundedRectangle (well, 5.5f);
    {
        // Inner shadow along the top and left of the well.
        juce::Graphics::ScopedSaveState save (g);
        juce::Path wellPath;
        wellPath.addRoundedRectangle (well, 5.5f);
        g.reduceClipRegion (wellPath);
        // With even-odd winding, the rectangle 20 px larger than the well and the well itself form
        // a ring. The ring's shadow falls inwards, and the clip to the well keeps only that inward
        // part.
        juce::Path outside;
        outside.addRectangle (well.expanded (20.0f));
        outside.addRoundedRectangle (well, 5.5f);
        outside.setUsingNonZeroWinding (false);
        juce::DropShadow (juce::Colours::black.withAlpha (0.9f), 6, { 2, 3 }).drawForPath (g, outside);
    }
    ArtworkKit::sunkenEdge (g, well, 5.5f, 0.12f, 0.5f);
}

// Paints the fixed seats for the volume knob and the help and settings buttons; paintWidgets later
// draws the controls on top.
void paintTopRight (juce::Graphics& g)
{
    // The volume knob's seat: a recessed ring with a printed scale of eleven dots.
    const auto knob = volumeKnob.toFloat();
    const auto c = knob.getCentre();
    const float seat = 24.0f;
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (c.x - seat, c.y - seat, seat * 2.0f, seat * 2.0f);
    ArtworkKit::sunkenEdge (g, { c.x - seat, c.y - seat, seat * 2.0f, seat * 2.0f }, seat, 0.18f, 0.6f);

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven dots run clockwise from 1.2π to 2.8π, measured from straight up with sin for x
        // and -cos for y. i = 0 sits at 216° (lower left), i = 5 straight up and i = 10 at 144°
        // (lower right), a 288° sweep. paintWidgets turns the knob notch with the same formula, so
        // volume v points at dot 10v.
        const float angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) i / 10.0f);
        const float r = 28.5f;
        const juce::Point<float> p (c.x + r * std::sin (angle), c.y - r * std::cos (angle));
        const float dot = (i == 0 || i == 10) ? 2.6f : 1.8f;
        g.setColour (palette::printLight.withAlpha (0.75f));
        g.fillEllipse (p.x - dot * 0.5f, p.y - dot * 0.5f, dot, dot);
    }

    const auto small = ArtworkKit::narrow (9.5f, true, 0.16f);
    const auto ink = palette::printLight.withAlpha (0.62f);
    ArtworkKit::print (g, "VOLUME", { knob.getX(), 133.0f, knob.getWidth(), 11.0f }, small, ink,
                       juce::Justification::centred);

    // Soft pads under the help and settings symbols.
    for (const auto& r : { helpButton, settingsButton })
    {
        const auto pad = r.toFloat().expanded (2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.fillRoundedRectangle (pad, 7.0f);
        ArtworkKit::sunkenEdge (g, pad, 7.0f, 0.1f, 0.4f);
    }

    ArtworkKit::print (g, "HELP", helpButton.toFloat().withY (133.0f).withHeight (11.0f), small, ink,
                       juce::Justification::centred);
    ArtworkKit::print (g, "SETUP", settingsButton.toFloat().withY (133.0f).withHeight (11.0f), small, ink,
                       juce::Justification::centred);
}

// Shared by both plates. The shadow is cast outside the clip, while the texture and broad light
// are clipped to the rounded plate. Two raised edges finish the rim, the inner one 1 px in and
// fainter.
void paintPlate (juce::Graphics& g, juce::Rectangle<float> plate, const juce::Image& texture, float corner)
{
    juce::Path platePath;
    platePath.addRoundedRectangle (plate, corner);
    ArtworkKit::castShadow (g, platePath, 0.7f, 8, { 3, 5 });

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (platePath);
        drawTexture (g, texture, plate);

        // Broad light from the top left across the plate.
        juce::ColourGradient light (juce::Colours::white.withAlpha (0.16f), plate.getX(), plate.getY(),
                                    juce::Colours::black.withAlpha (0.16f), plate.getRight(), plate.getBottom(),
                                    false);
        light.addColour (0.45, juce::Colours::transparentWhite);
        g.setGradientFill (light);
        g.fillRect (plate);
    }

    ArtworkKit::raisedEdge (g, plate, corner, 0.75f, 0.55f);
    ArtworkKit::raisedEdge (g, plate.reduced (1.0f), corner - 1.0f, 0.25f, 0.2f);
}

// Plate furniture only: the drawbars and the rocker come from ControlArtwork and are placed over
// this background at drawbarX/drawbarTop and the vibrato rectangle.
void paintDrawbarSection (juce::Graphics& g)
{
    paintPlate (g, drawbarPlate,
                ArtworkKit::brushedMetal ((int) drawbarPlate.getWidth(), (int) drawbarPlate.getHeight(),
                                          palette::aluminium, 0.07f, 41),
                8.0f);

    const float screwInset = 8.5f;
    const float sx1 = drawbarPlate.getX() + screwInset, sx2 = drawbarPlate.getRight() - screwInset;
    const float sy1 = drawbarPlate.getY() + screwInset, sy2 = drawbarPlate.getBottom() - screwInset;
    ArtworkKit::screw (g, { sx1, sy1 }, 4.5f, 0.6f);
    ArtworkKit::screw (g, { sx2, sy1 }, 4.5f, 2.1f);
    ArtworkKit::screw (g, { sx1, sy2 }, 4.5f, 1.3f);
    ArtworkKit::screw (g, { sx2, sy2 }, 4.5f, 0.2f);
    // The middle screws sit on x 324.5, the same line as the engraved divider between the two
    // groups.
    ArtworkKit::screw (g, { 324.5f, sy1 }, 4.5f, 1.0f);
    ArtworkKit::screw (g, { 324.5f, sy2 }, 4.5f, 2.6f);

    const auto ink = palette::printDark;
    const float titleY = 97.0f;
    // VOICES spans drawbars 0 to 3 and TONE drawbars 4 and 5. Each title starts 6 px inside its
    // first drawbar and ends 8 px before its last drawbar's right edge.
    sectionTitle (g, "VOICES", (float) drawbarX[0] + 6.0f, (float) drawbarX[3] + drawbarWidth - 8.0f, titleY, ink,
                  0.5f);
    sectionTitle (g, "TONE", (float) drawbarX[4] + 6.0f, (float) drawbarX[5] + drawbarWidth - 8.0f, titleY, ink, 0.5f);

    // Footage markings above the slots.
    const auto labelFont = ArtworkKit::narrow (15.0f, true, 0.06f);

    for (int i = 0; i < numDrawbars; ++i)
    {
        // 30.5 is ControlArtwork's centre column, so each marking sits over its drawbar's rod. The
        // text comes from the same table that styles the strips.
        const float cx = (float) drawbarX[i] + 30.5f;
        ArtworkKit::print (g, ControlArtwork::drawbarStyles[i].marking, { cx - 30.0f, 119.0f, 60.0f, 16.0f },
                           labelFont, ink, juce::Justification::centred, 0.5f);
    }

    // Divider between the two groups.
    engravedLine (g, 324.5f, 104.0f, 324.5f, 484.0f, ink.withAlpha (0.45f), 0.55f);

    // Vibrato: an engraved frame around the rocker, with its title.
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // The white copy 1 px down and right is drawn first and the ink frame over it, leaving a light
    // lower-right edge that reads as engraved.
    g.drawRoundedRectangle (vibratoFrame.translated (1.0f, 1.0f), 6.0f, 1.0f);
    g.setColour (ink.withAlpha (0.55f));
    g.drawRoundedRectangle (vibratoFrame, 6.0f, 1.0f);
    const auto titleFont = ArtworkKit::gothic (14.0f, true, 0.18f);
    ArtworkKit::print (g, "VIBRATO", vibratoFrame.withHeight (36.0f).translated (0.0f, 4.0f), titleFont, ink,
                       juce::Justification::centred, 0.5f);

    // The printed badge below: maker and voicing.
    juce::Path badgePath;
    badgePath.addRoundedRectangle (badge, 5.0f);
    ArtworkKit::castShadow (g, badgePath, 0.45f, 3, { 1, 2 });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2a2e), 0.0f, badge.getY(), juce::Colour (0xff0f0f11),
                                             0.0f, badge.getBottom(), false));
    g.fillPath (badgePath);
    g.setGradientFill (ArtworkKit::chromeGradient (badge.getY(), badge.getBottom(), 0.0f));
    g.strokePath (badgePath, juce::PathStrokeType (2.0f));
    const auto badgeWord = ArtworkKit::textPath ("Kestrum", ArtworkKit::gothic (21.0f, true, 0.02f),
                                                 badge.withTrimmedTop (8.0f).withHeight (26.0f),
                                                 juce::Justification::centred);
    g.setGradientFill (ArtworkKit::chromeGradient (badge.getY() + 12.0f, badge.getY() + 32.0f, 0.0f));
    g.fillPath (badgeWord);
    ArtworkKit::print (g, "TOP OCTAVE", badge.withTrimmedTop (38.0f).withHeight (11.0f),
                       ArtworkKit::narrow (9.5f, true, 0.22f), palette::printLight.withAlpha (0.75f),
                       juce::Justification::centred);
    ArtworkKit::print (g, "DIVIDER SYSTEM", badge.withTrimmedTop (50.0f).withHeight (11.0f),
                       ArtworkKit::narrow (9.5f, true, 0.22f), palette::printLight.withAlpha (0.75f),
                       juce::Justification::centred);
}

// withModelPlate is false only when called from paintEffectsVector, which frames the section
// without the plate below it.
void paintEffectsSection (juce::Graphics& g, bool withModelPlate = true)
{
    paintPlate (g, effectsPlate,
                ArtworkKit::brushedMetal ((int) effectsPlate.getWidth(), (int) effectsPlate.getHeight(),
                                          juce::Colour (0xff1c1c1f), 0.035f, 57),
                8.0f);

    const float inset = 8.5f;
    ArtworkKit::screw (g, { effectsPlate.getX() + inset, effectsPlate.getY() + inset }, 4.0f, 0.4f);
    ArtworkKit::screw (g, { effectsPlate.getRight() - inset, effectsPlate.getY() + inset }, 4.0f, 1.9f);
    ArtworkKit::screw (g, { effectsPlate.getX() + inset, effectsPlate.getBottom() - inset }, 4.0f, 2.7f);
    ArtworkKit::screw (g, { effectsPlate.getRight() - inset, effectsPlate.getBottom() - inset }, 4.0f, 1.1f);

    const auto ink = palette::printLight;
    // The titles span effectSlider[0] and effectSlider[4] at y 160, and their lightAlpha of 0 adds
    // no highlight on the dark plate.
    sectionTitle (g, "DELAY", (float) effectSlider[0].getX(), (float) effectSlider[0].getRight(), 160.0f, ink, 0.0f);
    sectionTitle (g, "REVERB", (float) effectSlider[4].getX(), (float) effectSlider[4].getRight(), 160.0f, ink, 0.0f);

    // Divider between the columns, engraved into the dark plate.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (854.5f, 192.0f, 1.0f, 242.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (855.5f, 192.0f, 1.0f, 242.0f);

    if (! withModelPlate)
        return;

    // The model plate under the effects.
    juce::Path platePath;
    platePath.addRoundedRectangle (modelPlate, 5.0f);
    ArtworkKit::castShadow (g, platePath, 0.55f, 4, { 2, 3 });
    g.setGradientFill (ArtworkKit::chromeGradient (modelPlate.getY(), modelPlate.getBottom(), 0.0f));
    g.fillPath (platePath);
    const auto inner = modelPlate.reduced (3.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff232326), 0.0f, inner.getY(), juce::Colour (0xff0d0d0f),
                                             0.0f, inner.getBottom(), false));
    g.fillRoundedRectangle (inner, 3.5f);
    const auto dot = juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    ArtworkKit::print (g, "61 NOTES" + dot + "FULL POLYPHONY" + dot + "SOLID STATE", inner.withTrimmedLeft (12.0f),
                       ArtworkKit::narrow (10.5f, true, 0.16f), palette::printLight.withAlpha (0.78f),
                       juce::Justification::centredLeft);
    g.setColour (palette::brickRed);
    g.fillEllipse (inner.getRight() - 16.0f, inner.getCentreY() - 4.0f, 8.0f, 8.0f);
}

void paintEffectSliders (juce::Graphics& g, const PanelState& state)
{
    // Effect sliders as the toolkit draws them: a dark track, a rounded thumb,
    // an outline in the bar colour, a soft shadow and a caption above.
    const juce::Colour bar (0xff9d3c2b);
    // Darkened twice for a near-black track in the bar's hue.
    const juce::Colour track = bar.darker (1.0f).darker (1.0f);

    for (int i = 0; i < numEffectSliders; ++i)
    {
        const auto r = effectSlider[i].toFloat();
        juce::Path shadowShape;
        shadowShape.addRectangle (r);
        juce::DropShadow (juce::Colour (0x80000000), 10, { 1, 1 }).drawForPath (g, shadowShape);

        g.setColour (track);
        g.fillRoundedRectangle (r, 5.0f);
        const float thumbW = r.getHeight() - 4.0f;
        // The thumb travels the track minus its own width, keeping a 2 px margin at each end:
        // value 0 puts its left at 2, value 1 at width - thumbW - 2. For a 150 x 24 track, thumbW
        // is 20 and its left runs from 2 to 128. Values are not clamped here, so they are expected
        // in 0..1.
        const float x = (r.getWidth() - thumbW - 4.0f) * state.effects[i] + 2.0f;
        g.setColour (bar);
        g.fillRoundedRectangle (r.getX() + x, r.getY() + 2.0f, thumbW, r.getHeight() - 4.0f, 5.0f);
        g.drawRoundedRectangle (r, 5.0f, 1.0f);

        g.setColour (juce::Colour (0xffe5e5e5));
        g.setFont (ArtworkKit::widgetSans (15.0f));
        // The caption box fills the captionHeight band directly above the slider, inset 1 px
        // vertically and 5 px horizontally, at most one line.
        g.drawFittedText (effectCaption[i],
                          juce::Rectangle<int> (effectSlider[i].getX() + 5, effectSlider[i].getY() - captionHeight + 1,
                                                effectSlider[i].getWidth() - 10, captionHeight - 2),
                          juce::Justification::centredLeft, 1);
    }
}
} // namespace

// The call order is the layer order, so each section's shadows fall on the cabinet painted before
// it.
void PanelArtwork::paintBackground (juce::Graphics& g)
{
    paintCabinet (g);
    paintHeader (g);
    paintTopRight (g);
    paintDrawbarSection (g);
    paintEffectsSection (g);
}

// KestrumArtwork writes this image as the background file and also reuses it as the base of the
// preview.
juce::Image PanelArtwork::makeBackground()
{
    auto img = ArtworkKit::makeImage (pageWidth, pageHeight);
    juce::Graphics g (img);
    paintBackground (g);
    return img;
}

// Paints the live controls over a background. The six command symbols are drawn only when symbols
// is not null, and then the array must hold six images in the order of places below.
void PanelArtwork::paintWidgets (juce::Graphics& g, const PanelState& state, const juce::Image* symbols)
{
    paintEffectSliders (g, state);

    // Volume knob: disc, caption, rim, notch.
    {
        const auto k = volumeKnob.toFloat();
        // The radius is the smaller integer half of the knob's size, minus 4.
        const float radius = (float) juce::jmin (volumeKnob.getWidth() / 2, volumeKnob.getHeight() / 2) - 4.0f;
        const auto c = k.getCentre();
        juce::Path disc;
        disc.addEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
        juce::DropShadow (juce::Colour (0x80000000), 6, { 1, 2 }).drawForPath (g, disc);
        g.setColour (juce::Colour (0xff888084));
        g.fillPath (disc);
        g.setColour (juce::Colours::white);
        g.setFont (ArtworkKit::widgetSans (12.0f));
        g.drawFittedText ("VOL", disc.getBounds().toNearestInt(), juce::Justification::centred, 1);
        g.setColour (juce::Colour (0xff606060));
        g.strokePath (disc, juce::PathStrokeType (1.0f));
        const float angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * state.volume);
        juce::Path notch;
        // The notch is built pointing straight up, from the radius in to 0.7 of it, then rotated
        // by the volume angle and moved to the centre. Volume 0 turns it to 216° and volume 1 to
        // 144°, the two large end dots of the printed scale.
        notch.addRectangle (-1.5f, -radius, 3.0f, radius * 0.3f);
        g.setColour (juce::Colour (0xff282020));
        g.fillPath (notch, juce::AffineTransform::rotation (angle).translated (c.x, c.y));
    }

    // Program box face.
    {
        const auto r = programBox.toFloat();
        g.setColour (juce::Colour (0xff2d2c29));
        g.fillRect (r);
        g.setColour (juce::Colour (0xff50585a));
        g.drawRect (r, 1.0f);
        g.setColour (juce::Colour (0xffa2a0aa));
        g.setFont (ArtworkKit::widgetSans (24.0f));
        g.drawFittedText (state.programName, programBox.reduced (2), juce::Justification::verticallyCentred, 1);
    }

    // Command symbols at their places and opacities.
    if (symbols != nullptr)
    {
        const juce::Rectangle<int> places[] = { menuButton, storeButton, prevButton,
                                                nextButton, helpButton,  settingsButton };
        // Help and settings are drawn fainter (0.5) than the other four symbols (0.75).
        const float opacities[] = { 0.75f, 0.75f, 0.75f, 0.75f, 0.5f, 0.5f };

        for (int i = 0; i < 6; ++i)
        {
            g.setOpacity (opacities[i]);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (symbols[i], places[i].toFloat());
        }

        // Opacity is reset so later image drawing is not left at the last symbol's 0.5.
        g.setOpacity (1.0f);
    }

    // The maker's logo (drawn by the editor in faint white while idle).
    {
        const auto r = logo.toFloat();
        const float w = r.getWidth();
        // Three square boxes of side w / 3 - 4 run left to right, starting 2 px in with 4 px
        // between them. Their letters use a bold font of side / 1.75 at each box's top left.
        const float side = w / 3.0f - 4.0f;
        const char* letters[] = { "Q", "o", "r" };
        g.setColour (juce::Colour (0x40ffffff));
        auto font = ArtworkKit::widgetSans (side / 1.75f);
        font.setBold (true);
        g.setFont (font);

        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> box (r.getX() + 2.0f + (float) i * (side + 4.0f), r.getY() + 2.0f, side, side);
            g.drawRoundedRectangle (box, w / 40.0f, juce::jmax (w / 200.0f, 1.0f));
            g.drawText (letters[i], box.reduced (2.0f, 0.0f), juce::Justification::topLeft, true);
        }

        // The gear fills the lower-right quarter of the third box. That box starts at x + 2 * side
        // + 10; the gear starts half a side further right and half a side down, sized side / 2 -
        // 2.
        const juce::Rectangle<float> gear (r.getX() + 2.0f * side + 10.0f + side / 2.0f, r.getY() + side / 2.0f + 2.0f,
                                           side / 2.0f - 2.0f, side / 2.0f - 2.0f);
        juce::Path cog;
        const auto gc = gear.getCentre();

        const float deg = juce::MathConstants<float>::pi / 180.0f;
        // Each of the 16 teeth spans 22.5°. Four points at 0°, 3.4°, 10.2° and 13.6° trace root,
        // tip, tip, root, and the next tooth's first point closes the gap with a straight line at
        // the root radius. The root radius is 7.8 / 8.96 of the tip radius.
        const float outer = gear.getWidth() * 0.5f, root = outer * (7.8f / 8.96f);
        const float angles[] = { 0.0f, 3.4f, 10.2f, 13.6f };
        const float radii[] = { root, outer, outer, root };

        for (int t = 0; t < 16; ++t)
            for (int k = 0; k < 4; ++k)
            {
                const float a = ((float) t * 22.5f + angles[k]) * deg;
                const juce::Point<float> p (gc.x + radii[k] * std::sin (a), gc.y - radii[k] * std::cos (a));

                // Only the very first point starts the path, so all 64 points form one closed
                // outline.
                if (t == 0 && k == 0)
                    cog.startNewSubPath (p);
                else
                    cog.lineTo (p);
            }

        cog.closeSubPath();
        g.fillPath (cog);
    }
}

// Composites the pixel route: the background image, one strip frame per drawbar, the rocker frame
// for vibratoOn, then the widgets. drawbarStrips must hold numDrawbars strips in drawbar order.
juce::Image PanelArtwork::makePreview (const juce::Image& background, const juce::Image* drawbarStrips,
                                       const juce::Image& vibratoStrip, const juce::Image* symbols,
                                       const PanelState& state)
{
    auto img = ArtworkKit::makeImage (pageWidth, pageHeight);
    juce::Graphics g (img);
    g.setOpacity (1.0f);
    g.drawImageAt (background, 0, 0);

    // Drawbars: reversed ten-frame strips, value 1 = frame 0.
    g.setOpacity (1.0f);

    for (int i = 0; i < numDrawbars; ++i)
    {
        const double v = 1.0 - (double) state.drawbars[i];
        // Value 1 selects frame 0, the fully pulled-out bar, and value 0 the last frame.
        // Truncation rounds towards the more pulled-out frame: with ten frames, v = 0.5 gives
        // (int) 4.5 = frame 4, five steps out.
        const int frame = (int) (v * (drawbarFrames - 1));
        g.drawImage (drawbarStrips[i], drawbarX[i], drawbarTop, drawbarWidth, drawbarHeight, 0, frame * drawbarHeight,
                     drawbarWidth, drawbarHeight);
    }

    // The source y picks frame 1 when on and frame 0 when off, matching makeVibratoStrip.
    g.drawImage (vibratoStrip, vibrato.getX(), vibrato.getY(), vibrato.getWidth(), vibrato.getHeight(), 0,
                 (state.vibratoOn ? 1 : 0) * vibratoHeight, vibratoWidth, vibratoHeight);

    paintWidgets (g, state, symbols);
    return img;
}

// Vector route of the same page. Each drawbar and the rocker are painted directly with
// ControlArtwork instead of copying strip frames, so scaled crops stay sharp. The widgets follow
// without command symbols.
void PanelArtwork::paintPageVector (juce::Graphics& g, const PanelState& state)
{
    paintBackground (g);

    for (int i = 0; i < numDrawbars; ++i)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::translation ((float) drawbarX[i], (float) drawbarTop));
        g.reduceClipRegion (0, 0, drawbarWidth, drawbarHeight);
        // Same frame mapping as makePreview, converted back to a step count with drawbarFrames - 1
        // - frame. That is the count makeDrawbarStrip painted into that frame, so both routes show
        // one position per value. The clip matches the strip's cell.
        const int frame = (int) ((1.0 - (double) state.drawbars[i]) * (drawbarFrames - 1));
        ControlArtwork::paintDrawbar (g, ControlArtwork::drawbarStyles[i], drawbarFrames - 1 - frame);
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        // The rocker is moved to its place but not clipped.
        g.addTransform (juce::AffineTransform::translation ((float) vibrato.getX(), (float) vibrato.getY()));
        ControlArtwork::paintVibratoSwitch (g, state.vibratoOn);
    }

    paintWidgets (g, state, nullptr);
}
// Paints only the effects section for ManualArtwork's effects crop, leaving out the header, the
// drawbars and the model plate.
void PanelArtwork::paintEffectsVector (juce::Graphics& g, const PanelState& state)
{
    // The cabinet finish runs on past the page's right edge so that the section can be framed centrally.
    const auto finish = ArtworkKit::grain (pageWidth, pageHeight, palette::charcoal, 0.045f, 11);
    g.setOpacity (1.0f);
    g.drawImageAt (finish, 0, 0);
    // The second copy starts at pageWidth, so a crop reaching past the page's right edge still
    // lands on the finish. grain gets the same arguments as paintCabinet.
    g.drawImageAt (finish, pageWidth, 0);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.04f), 0.0f, 100.0f,
                                             juce::Colours::black.withAlpha (0.25f), 0.0f, (float) pageHeight, false));
    // One light gradient covers both copies, fading from y 100 downwards.
    g.fillRect (0, 0, pageWidth * 2, pageHeight);
    paintEffectsSection (g, false);
    paintEffectSliders (g, state);
}
} // namespace artwork
