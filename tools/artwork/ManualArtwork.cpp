/*
 * Builds the icon and the manual's pictures from the same painters as the editor artwork. The icon
 * is composed here from ArtworkKit primitives plus six scaled-up ControlArtwork::paintDrawbar
 * calls. Each manual picture fills a PanelState and hands it, with a PanelArtwork vector painter,
 * to renderCrop, which maps a rectangle of page coordinates onto the output image. Since the crops
 * are painted from vectors rather than strip pixels, they stay sharp after scaling.
 */
#include "ManualArtwork.h"

#include "ArtworkKit.h"
#include "ControlArtwork.h"
#include "PanelArtwork.h"

namespace artwork
{
namespace
{
/** Renders a part of the MAIN page (page coordinates) into a picture of the given size. */
juce::Image renderCrop (juce::Rectangle<float> crop, int width, int height, const PanelState& state,
                        void (*paint) (juce::Graphics&, const PanelState&))
{
    auto img = ArtworkKit::makeImage (width, height);
    juce::Graphics g (img);
    // The black fill covers any part of the crop that the painter leaves untouched.
    g.fillAll (juce::Colours::black);
    // Translating first and then scaling moves the crop's top-left corner to the origin and
    // stretches the crop onto the image. The drawbar picture maps 664 x 396.2 onto 615 x 367,
    // about 0.926 on both axes, so nothing is distorted.
    g.addTransform (juce::AffineTransform::translation (-crop.getX(), -crop.getY())
                        .scaled ((float) width / crop.getWidth(), (float) height / crop.getHeight()));
    paint (g, state);
    return img;
}
} // namespace

juce::Image ManualArtwork::makeIcon()
{
    constexpr int size = 1024;
    auto img = ArtworkKit::makeImage (size, size);
    juce::Graphics g (img);

    const juce::Rectangle<float> body (44.0f, 40.0f, 936.0f, 936.0f);
    const float corner = 188.0f;
    juce::Path bodyPath;
    bodyPath.addRoundedRectangle (body, corner);
    ArtworkKit::castShadow (g, bodyPath, 0.55f, 22, { 6, 12 });

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (bodyPath);

        // Cabinet finish with the header band and its chrome trim.
        g.setOpacity (1.0f);
        // Opacity is set to 1 first because images are drawn with the current colour's opacity.
        // The grain covers the whole icon but shows only inside the rounded body clip.
        g.drawImageAt (ArtworkKit::grain (size, size, palette::charcoal, 0.04f, 5), 0, 0);
        const juce::Rectangle<float> header (0.0f, 0.0f, (float) size, 300.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c1c20), 0.0f, 0.0f, juce::Colour (0xff0b0b0c), 0.0f,
                                                 header.getBottom(), false));
        g.fillRect (header);
        g.setColour (palette::brickRed);
        // The brick-red stripe sits 10 px above the header's bottom (y 290 to 296); the chrome
        // trim follows from 300 to 318.
        g.fillRect (0.0f, header.getBottom() - 10.0f, (float) size, 6.0f);
        g.setGradientFill (ArtworkKit::chromeGradient (header.getBottom(), header.getBottom() + 18.0f, 0.0f));
        g.fillRect (0.0f, header.getBottom(), (float) size, 18.0f);

        const auto word = ArtworkKit::textPath ("Kestrum", ArtworkKit::gothic (190.0f, true, 0.0f),
                                                { 0.0f, 60.0f, (float) size, 190.0f }, juce::Justification::centred);
        ArtworkKit::castShadow (g, word, 0.85f, 8, { 3, 6 });
        const auto wb = word.getBounds();
        g.setGradientFill (ArtworkKit::chromeGradient (wb.getY(), wb.getBottom(), wb.getX()));
        g.fillPath (word);

        // The aluminium drawbar plate.
        const juce::Rectangle<float> plate (96.0f, 356.0f, 832.0f, 580.0f);
        juce::Path platePath;
        platePath.addRoundedRectangle (plate, 26.0f);
        ArtworkKit::castShadow (g, platePath, 0.7f, 18, { 6, 10 });
        {
            juce::Graphics::ScopedSaveState savePlate (g);
            g.reduceClipRegion (platePath);
            g.setOpacity (1.0f);
            g.drawImageAt (ArtworkKit::brushedMetal ((int) plate.getWidth(), (int) plate.getHeight(),
                                                     palette::aluminium, 0.07f, 91),
                           (int) plate.getX(), (int) plate.getY());
            juce::ColourGradient light (juce::Colours::white.withAlpha (0.2f), plate.getX(), plate.getY(),
                                        juce::Colours::black.withAlpha (0.2f), plate.getRight(), plate.getBottom(),
                                        false);
            light.addColour (0.45, juce::Colours::transparentWhite);
            g.setGradientFill (light);
            g.fillRect (plate);
        }
        ArtworkKit::raisedEdge (g, plate, 26.0f, 0.8f, 0.6f);

        // Six drawbars at a classic registration.
        const int steps[ControlArtwork::numDrawbarStyles] = { 5, 6, 4, 2, 6, 3 };
        const float scale = 2.0f;
        const float pitch = 130.0f;
        // Each bar is 63 px wide, 126 at scale 2, centred in a 130 px pitch. Six pitches centred
        // on the plate's centre x 512 give startX = 512 - 390 + 2 = 124, so the bars span x 124 to
        // 900 inside the plate's 96 to 928.
        const float startX = plate.getCentreX() - pitch * 3.0f + (pitch - 63.0f * scale) * 0.5f;

        for (int i = 0; i < ControlArtwork::numDrawbarStyles; ++i)
        {
            juce::Graphics::ScopedSaveState saveBar (g);
            // Scaling comes before the translation, so the offsets are in icon pixels. Every bar's
            // frame top lands 10 px inside the plate, at y 366.
            g.addTransform (juce::AffineTransform::scale (scale).translated (startX + pitch * (float) i,
                                                                             plate.getY() + 10.0f));
            ControlArtwork::paintDrawbar (g, ControlArtwork::drawbarStyles[i], steps[i]);
        }
    }

    // A fine rim around the whole icon.
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // The rim is drawn after the clip scope ends, so its outer stroke is not cut by the body clip.
    g.drawRoundedRectangle (body.reduced (1.5f), corner, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (body, corner, 2.0f);
    return img;
}

juce::Image ManualArtwork::makeDrawbarPicture()
{
    PanelState state;
    // A registration by steps pulled out (8 = ninth of ten positions); the shown frame is (int) ((1 - v) * 9).
    const int steps[] = { 8, 8, 6, 3, 7, 6 };

    // Each value sits 0.01 under steps / 9, so truncation in paintPageVector lands on the intended
    // frame despite rounding. For 8 steps, v = 0.8789 and (1 - v) * 9 = 1.09 gives frame 1, which
    // is painted as 9 - 1 = 8 steps out.
    for (int i = 0; i < 6; ++i)
        state.drawbars[i] = (float) steps[i] / 9.0f - 0.01f;

    state.vibratoOn = true;
    // Inside the aluminium plate (12..682 x 84..504), above the drawbars' lowest reach.
    return renderCrop ({ 15.0f, 87.0f, 664.0f, 396.2f }, 615, 367, state, &PanelArtwork::paintPageVector);
}

juce::Image ManualArtwork::makeEffectsPicture()
{
    PanelState state;
    // The plate (688..1014 x 146..448) centred with a margin of cabinet around it.
    const juce::Rectangle<float> crop (651.0f, 138.5f, 400.0f, 316.4f);
    // Slider positions come from the default PanelState.
    return renderCrop (crop, 330, 261, state, &PanelArtwork::paintEffectsVector);
}
} // namespace artwork
