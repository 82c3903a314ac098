/*
 * Paints the drawbar and the vibrato rocker as vector drawings and stacks them into vertical image
 * strips, one frame per position. paintDrawbar turns a step count into the tab's top edge. It then
 * layers the slot, the two shadows, the rod and the tab in that order, using the helpers in the
 * anonymous namespace. makeDrawbarStrip calls it once per frame with the step count falling from
 * the top frame to the bottom one. paintVibratoSwitch draws one rocker state and makeVibratoStrip
 * stacks the off and on states. The geometry constants are shared by all helpers, so the slot, rod
 * and tab stay on one column.
 */
#include "ControlArtwork.h"

#include "ArtworkKit.h"
#include "PanelLayout.h"

namespace artwork
{
// One entry per drawbar, in panel order: output file name, tab marking, tab colour and ink colour.
// The index is the drawbar index used by PanelArtwork and ManualArtwork, and KestrumArtwork writes
// each strip under its entry's file name.
const DrawbarStyle ControlArtwork::drawbarStyles[numDrawbarStyles] = {
    { "KQ_16.png", "16'", juce::Colour (0xff6e4326), juce::Colour (0xfff3e9d6) },
    { "KQ_8.png", "8'", juce::Colour (0xffece4cf), juce::Colour (0xff231f1b) },
    { "KQ_4.png", "4'", juce::Colour (0xffdca22c), juce::Colour (0xff2a1d08) },
    { "KQ_IV.png", "IV", juce::Colour (0xff2b2b2e), juce::Colour (0xfff0ece2) },
    { "KQ_s.png", "SINE", juce::Colour (0xff2f8a86), juce::Colour (0xfff4f1e6) },
    { "KQ_m.png", "MASTER", juce::Colour (0xffa9392a), juce::Colour (0xfff6eee2) },
};

namespace
{
// Horizontal centre of slot, rod and tab within a frame. PanelArtwork centres the footage markings
// at drawbarX + 30.5, so the markings and the rods share this column.
constexpr float kCentreX = 30.5f;
constexpr float kShaftHalfWidth = 11.5f;
constexpr float kTabHalfWidth = 21.0f;
// At nine steps the tab spans y 284 to 344, which fits inside the 352-pixel frame.
constexpr float kTabHeight = 60.0f;
constexpr float kTabTopIn = 23.0f; // tab top when pushed in
constexpr float kStep = 29.0f;     // travel per step (9 steps = 261 px)

// A positive amount brightens and a negative one darkens by its magnitude, so one signed number
// describes each lighting step.
juce::Colour shade (juce::Colour c, float amount)
{
    return amount >= 0.0f ? c.brighter (amount) : c.darker (-amount);
}

/** Fits a marking into a width by shrinking the font. */
juce::Font fittedFont (const juce::String& text, juce::Font font, float maxWidth)
{
    const float w = font.getStringWidthFloat (text);

    // Only text that is too wide is squeezed. For example, text 40 px wide with a 34 px limit gets
    // a horizontal scale of 0.85, while narrower text keeps its font unchanged.
    if (w > maxWidth)
        font.setHorizontalScale (maxWidth / w);

    return font;
}

// Draws the chrome bezel (y 3 to 22) and the dark slit inside it. The tab's pushed-in top at y 23
// sits just under the bezel's bottom edge.
void paintSlot (juce::Graphics& g)
{
    const juce::Rectangle<float> bezel (kCentreX - 19.0f, 3.0f, 38.0f, 19.0f);
    juce::Path bezelPath;
    bezelPath.addRoundedRectangle (bezel, 5.0f);
    ArtworkKit::castShadow (g, bezelPath, 0.45f, 3, { 1, 2 });

    g.setGradientFill (ArtworkKit::chromeGradient (bezel.getY(), bezel.getBottom(), bezel.getX()));
    g.fillPath (bezelPath);
    ArtworkKit::raisedEdge (g, bezel, 5.0f, 0.8f, 0.55f);

    const juce::Rectangle<float> slit (kCentreX - 14.5f, 7.0f, 29.0f, 11.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff020203), slit.getX(), slit.getY(),
                                             juce::Colour (0xff17171a), slit.getX(), slit.getBottom(), false));
    g.fillRoundedRectangle (slit, 3.0f);
    ArtworkKit::sunkenEdge (g, slit, 3.0f, 0.7f, 0.6f);
}

// The rod runs from just under the slit down to 3 px above the tab top, where the collar (tabTop -
// 6 to tabTop + 1.5) covers the joint. The numerals are printed along it and its top is darkened
// where it enters the slot.
void paintShaft (juce::Graphics& g, const DrawbarStyle& style, float tabTop, int stepsOut)
{
    const float top = 12.5f;
    const float bottom = tabTop - 3.0f;

    // A zero or negative rod height is skipped. With the tab pushed in (tabTop 23), bottom is 20
    // and the rod is still a 7.5 px stub.
    if (bottom <= top)
        return;

    const juce::Rectangle<float> shaft (kCentreX - kShaftHalfWidth, top, kShaftHalfWidth * 2.0f, bottom - top);

    // A round plastic rod: lit from the left, falling off to the right.
    juce::ColourGradient rod (shade (style.tab, 0.45f), shaft.getX(), 0.0f, shade (style.tab, -0.55f),
                              shaft.getRight(), 0.0f, false);
    rod.addColour (0.22, shade (style.tab, 0.25f));
    rod.addColour (0.55, style.tab);
    g.setGradientFill (rod);
    g.fillRect (shaft);

    // Numbers 1..stepsOut from the tab upwards; the one at the slot reads the setting.
    const auto font = ArtworkKit::narrow (15.0f, true);

    // Numeral n is centred n - 0.5 steps above the tab's top face (tabTop - 4), so the highest
    // numeral always lands at y 33.5. For stepsOut 3, tabTop is 110 and the numerals sit at 91.5,
    // 62.5 and 33.5. Separator lines fall between numerals, so none is drawn after the last.
    for (int n = 1; n <= stepsOut; ++n)
    {
        const float centreY = tabTop - 4.0f - ((float) n - 0.5f) * kStep;
        ArtworkKit::print (g, juce::String (n), { shaft.getX(), centreY - 8.0f, shaft.getWidth(), 16.0f }, font,
                           style.ink.withAlpha (0.92f), juce::Justification::centred);

        if (n < stepsOut)
        {
            const float lineY = tabTop - 4.0f - (float) n * kStep;
            g.setColour (style.ink.withAlpha (0.35f));
            g.fillRect (shaft.getX() + 3.0f, lineY - 0.5f, shaft.getWidth() - 6.0f, 1.0f);
        }
    }

    // Where the rod leaves the slot it lies in the slot's shadow.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.75f), 0.0f, top,
                                             juce::Colours::black.withAlpha (0.0f), 0.0f, top + 16.0f, false));
    // The shadow band is capped at 16 px or the rod's height, whichever is smaller, so a short rod
    // is not filled past its end.
    g.fillRect (shaft.withHeight (juce::jmin (16.0f, shaft.getHeight())));

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // A dark 1 px line at x 41 (the rod's right edge, 42, minus one) deepens the shaded side.
    g.drawVerticalLine ((int) shaft.getRight() - 1, top, bottom);
}

void paintTab (juce::Graphics& g, const DrawbarStyle& style, float tabTop)
{
    // Chrome collar between rod and tab.
    const juce::Rectangle<float> collar (kCentreX - 13.5f, tabTop - 6.0f, 27.0f, 7.5f);
    juce::ColourGradient collarFill (juce::Colour (0xfff5f6f7), collar.getX(), 0.0f, juce::Colour (0xff50545a),
                                     collar.getRight(), 0.0f, false);
    collarFill.addColour (0.3, juce::Colour (0xffd0d4d8));
    collarFill.addColour (0.6, juce::Colour (0xff8d9298));
    g.setGradientFill (collarFill);
    g.fillRoundedRectangle (collar, 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawRoundedRectangle (collar, 1.5f, 0.7f);

    const juce::Rectangle<float> tab (kCentreX - kTabHalfWidth, tabTop, kTabHalfWidth * 2.0f, kTabHeight);
    juce::Path tabPath;
    tabPath.addRoundedRectangle (tab, 7.0f);

    // Body: top face catches the light, the lower part turns away from it.
    juce::ColourGradient body (shade (style.tab, 0.35f), 0.0f, tab.getY(), shade (style.tab, -0.35f), 0.0f,
                               tab.getBottom(), false);
    body.addColour (0.45, style.tab);
    g.setGradientFill (body);
    g.fillPath (tabPath);

    // Rounded sides: light on the left, shade on the right.
    juce::ColourGradient sides (juce::Colours::white.withAlpha (0.28f), tab.getX(), 0.0f,
                                juce::Colours::black.withAlpha (0.32f), tab.getRight(), 0.0f, false);
    sides.addColour (0.3, juce::Colours::transparentWhite);
    sides.addColour (0.7, juce::Colours::transparentBlack);
    g.setGradientFill (sides);
    g.fillPath (tabPath);

    // The lower lip: the tab's thickness seen from above.
    {
        // The save state limits the clip to the tab path, so the lip rectangles take the tab's
        // rounded corners. The clip is lifted again before the top highlight.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (tabPath);
        const float lipY = tab.getBottom() - 10.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.12f), 0.0f, lipY,
                                                 juce::Colours::black.withAlpha (0.45f), 0.0f, tab.getBottom(),
                                                 false));
        g.fillRect (tab.withTop (lipY));
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillRect (tab.getX() + 3.0f, lipY - 1.0f, tab.getWidth() - 6.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillRect (tab.getX() + 3.0f, lipY, tab.getWidth() - 6.0f, 1.0f);
    }

    // Specular highlight along the top edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.45f), 0.0f, tab.getY() + 1.0f,
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, tab.getY() + 12.0f,
                                             false));
    g.fillRoundedRectangle (tab.reduced (3.0f, 1.5f).withHeight (11.0f), 5.0f);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (tabPath, juce::PathStrokeType (1.0f));

    // The footage marking, printed on the face.
    const juce::String marking (style.marking);
    // The font size falls with the marking's length: 22 for up to two characters, 20 for three, 14
    // for longer ones. That gives 20 for 16', 22 for 8' and IV, and 14 for SINE and MASTER.
    // fittedFont then squeezes anything still wider than the 34 px left on the 42 px tab.
    const float size = marking.length() <= 2 ? 22.0f : (marking.length() <= 3 ? 20.0f : 14.0f);
    const auto font = fittedFont (marking, ArtworkKit::narrow (size, true, 0.02f), tab.getWidth() - 8.0f);
    // The print call's last argument depends on the ink: 0 when its perceived brightness is above
    // 0.5, 0.35 otherwise.
    const bool lightInk = style.ink.getPerceivedBrightness() > 0.5f;
    ArtworkKit::print (g, marking, { tab.getX(), tab.getY() + 9.0f, tab.getWidth(), 32.0f }, font, style.ink,
                       juce::Justification::centred, lightInk ? 0.0f : 0.35f);
}
} // namespace

// Steps outside 0..9 are clamped, so any int is accepted. Each step moves the tab 29 px down from
// y 23: 0 steps puts its top at 23 and 9 steps at 284.
void ControlArtwork::paintDrawbar (juce::Graphics& g, const DrawbarStyle& style, int stepsOut)
{
    stepsOut = juce::jlimit (0, 9, stepsOut);
    const float tabTop = kTabTopIn + kStep * (float) stepsOut;

    paintSlot (g);

    juce::Path shaftPath;
    shaftPath.addRectangle (kCentreX - kShaftHalfWidth, 14.0f, kShaftHalfWidth * 2.0f,
                            juce::jmax (0.0f, tabTop - 14.0f));
    // Both shadows are cast before the rod and tab are painted, so they lie underneath them. The
    // rod's shadow path starts at y 14, and its height is kept from going negative.
    ArtworkKit::castShadow (g, shaftPath, 0.5f, 4, { 3, 3 });

    juce::Path tabPath;
    tabPath.addRoundedRectangle (kCentreX - kTabHalfWidth, tabTop, kTabHalfWidth * 2.0f, kTabHeight, 7.0f);
    ArtworkKit::castShadow (g, tabPath, 0.6f, 7, { 3, 5 });

    // The rod is painted before the tab, so the collar and tab cover its lower end.
    paintShaft (g, style, tabTop, stepsOut);
    paintTab (g, style, tabTop);
}

// Builds one tall image of drawbarFrames cells, each drawbarHeight high. Cell k is painted with
// drawbarFrames - 1 - k steps, so the top cell shows the fully pulled-out bar and the last cell
// the pushed-in one. PanelArtwork reads the frames in this reversed order.
juce::Image ControlArtwork::makeDrawbarStrip (const DrawbarStyle& style)
{
    auto strip = ArtworkKit::makeImage (layout::drawbarWidth, layout::drawbarHeight * layout::drawbarFrames);
    juce::Graphics g (strip);

    for (int frame = 0; frame < layout::drawbarFrames; ++frame)
    {
        // setOrigin is relative to the current origin. Without the restore at the end of each
        // iteration, the offsets would add up across frames. The clip keeps each frame's shadows
        // out of its neighbours.
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (0, frame * layout::drawbarHeight);
        g.reduceClipRegion (0, 0, layout::drawbarWidth, layout::drawbarHeight);
        paintDrawbar (g, style, layout::drawbarFrames - 1 - frame);
    }

    return strip;
}

// Paints one rocker state: bezel, pilot lamp lit or dark, the split paddle, the pivot shadow and
// the legends. When on, the upper half is the pressed one; when off, the lower half.
void ControlArtwork::paintVibratoSwitch (juce::Graphics& g, bool on)
{
    const float w = (float) layout::vibratoWidth;
    const float h = (float) layout::vibratoHeight;

    // Black bezel standing slightly proud of the panel.
    const juce::Rectangle<float> bezel (1.0f, 1.0f, w - 4.0f, h - 5.0f);
    juce::Path bezelPath;
    bezelPath.addRoundedRectangle (bezel, 6.0f);
    ArtworkKit::castShadow (g, bezelPath, 0.55f, 4, { 2, 3 });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3a3f), 0.0f, bezel.getY(), juce::Colour (0xff0c0c0d),
                                             0.0f, bezel.getBottom(), false));
    g.fillPath (bezelPath);
    ArtworkKit::raisedEdge (g, bezel, 6.0f, 0.45f, 0.6f);

    const float cx = bezel.getCentreX();

    // Pilot lamp.
    const juce::Rectangle<float> lamp (cx - 6.0f, 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colour (0xff050505));
    g.fillEllipse (lamp.expanded (1.5f));

    // The lit lamp adds a radial glow reaching 4 px beyond the lamp, while the dark lamp only
    // fills its own circle. Both then get the same small reflection, brighter when on.
    if (on)
    {
        juce::ColourGradient glow (juce::Colour (0xfffff1c8), cx - 1.5f, lamp.getCentreY() - 1.5f,
                                   juce::Colour (0xffe8650e), lamp.getRight(), lamp.getBottom(), true);
        glow.addColour (0.45, palette::amber);
        g.setGradientFill (glow);
        g.fillEllipse (lamp);
        g.setGradientFill (juce::ColourGradient (palette::amber.withAlpha (0.55f), cx, lamp.getCentreY(),
                                                 palette::amber.withAlpha (0.0f), cx + 10.0f, lamp.getCentreY(),
                                                 true));
        g.fillEllipse (lamp.expanded (4.0f));
    }
    else
    {
        juce::ColourGradient glass (juce::Colour (0xff6a3418), cx - 2.0f, lamp.getCentreY() - 2.0f,
                                    juce::Colour (0xff1c0c05), lamp.getRight(), lamp.getBottom(), true);
        g.setGradientFill (glass);
        g.fillEllipse (lamp);
    }

    g.setColour (juce::Colours::white.withAlpha (on ? 0.85f : 0.45f));
    g.fillEllipse (lamp.getX() + 3.0f, lamp.getY() + 2.5f, 3.5f, 2.5f);

    // The rocker well and paddle; the pressed half is the active one.
    const juce::Rectangle<float> well (cx - 13.5f, 24.0f, 27.0f, bezel.getBottom() - 28.0f);
    g.setColour (juce::Colour (0xff030303));
    g.fillRoundedRectangle (well, 3.5f);

    const juce::Rectangle<float> paddle = well.reduced (2.0f);
    const float pivot = paddle.getCentreY();
    auto upper = paddle.withBottom (pivot);
    auto lower = paddle.withTop (pivot);
    const juce::Colour ivory (0xffeae2cb);

    // Shared by both halves. isUpper says which edge of r meets the pivot, so for either half the
    // gradient runs from the far end towards the pivot.
    auto paintHalf = [&] (juce::Rectangle<float> r, bool pressed, bool isUpper)
    {
        // A raised half faces the light; a pressed one lies back in the well.
        const auto nearPivot = isUpper ? r.getBottom() : r.getY();
        const auto farEnd = isUpper ? r.getY() : r.getBottom();

        if (pressed)
        {
            juce::ColourGradient grad (ivory.darker (0.55f), 0.0f, farEnd, ivory.darker (0.2f), 0.0f, nearPivot,
                                       false);
            g.setGradientFill (grad);
        }
        else
        {
            juce::ColourGradient grad (ivory.brighter (0.25f), 0.0f, farEnd, ivory.darker (0.05f), 0.0f, nearPivot,
                                       false);
            grad.addColour (0.15, ivory.brighter (0.4f));
            g.setGradientFill (grad);
        }

        g.fillRoundedRectangle (r, 2.5f);

        juce::ColourGradient sides (juce::Colours::white.withAlpha (0.25f), r.getX(), 0.0f,
                                    juce::Colours::black.withAlpha (0.3f), r.getRight(), 0.0f, false);
        sides.addColour (0.35, juce::Colours::transparentWhite);
        sides.addColour (0.7, juce::Colours::transparentBlack);
        g.setGradientFill (sides);
        g.fillRoundedRectangle (r, 2.5f);
    };

    // The two calls get opposite pressed flags, so exactly one half is pressed in each state.
    paintHalf (upper, on, true);
    paintHalf (lower, ! on, false);

    // The raised half throws a shadow over the pivot onto the pressed one.
    const auto shadowStart = pivot;
    const float dir = on ? -1.0f : 1.0f; // towards the pressed half
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, shadowStart,
                                             juce::Colours::black.withAlpha (0.0f), 0.0f, shadowStart + dir * 14.0f,
                                             false));
    // The filled band is the 14 px of the pressed half nearest the pivot, matching the gradient's
    // 14 px run. The 1 px highlight after it sits on the raised half's edge: just below the pivot
    // when on, just above it when off.
    g.fillRect (on ? upper.withTop (pivot - 14.0f) : lower.withBottom (pivot + 14.0f));
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillRect (paddle.getX() + 1.0f, pivot + (on ? 0.5f : -1.5f), paddle.getWidth() - 2.0f, 1.0f);

    const auto font = ArtworkKit::narrow (10.5f, true, 0.06f);
    const juce::Colour ink (0xff2b2621);
    ArtworkKit::print (g, "ON", upper.withTrimmedTop (6.0f).withHeight (14.0f), font,
                       on ? juce::Colour (0xffb3301c) : ink.withAlpha (0.85f), juce::Justification::centred);
    ArtworkKit::print (g, "OFF", lower.withTrimmedBottom (6.0f).removeFromBottom (14.0f), font,
                       ink.withAlpha (on ? 0.7f : 0.9f), juce::Justification::centred);

    // The well's sunken edge is drawn last so it lies over the paddle's rim.
    ArtworkKit::sunkenEdge (g, well, 3.5f, 0.25f, 0.7f);
}

// Frame 1 is the only lit frame, so the strip holds off then on. PanelArtwork::makePreview reads
// it in that order from state.vibratoOn.
juce::Image ControlArtwork::makeVibratoStrip()
{
    auto strip = ArtworkKit::makeImage (layout::vibratoWidth, layout::vibratoHeight * layout::vibratoFrames);
    juce::Graphics g (strip);

    for (int frame = 0; frame < layout::vibratoFrames; ++frame)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (0, frame * layout::vibratoHeight);
        g.reduceClipRegion (0, 0, layout::vibratoWidth, layout::vibratoHeight);
        paintVibratoSwitch (g, frame == 1);
    }

    return strip;
}
} // namespace artwork
