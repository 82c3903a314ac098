/*
 * Draws the about screen as a fractal image stretched over the whole component, with the credits
 * text over it. showCredits builds the text and fades the component in, and a mouse press fades it
 * out. Each paint call renders the fractal again with a hue offset that paint itself advances, so
 * every repaint by the owner moves the colours on by one step. The credits are drawn only while
 * the owner-driven frameCounter is below creditFrames.
 */
#include "widgets/QorAnimatedAboutScreen.h"

#include <cmath>

namespace
{
constexpr int fadeMilliseconds = 250;
// Caps the escape-time loop per pixel; points that survive all 32 steps keep the cleared colour.
constexpr int maxIterations = 32;

// The product version the build gives the plug-in.
#ifdef JucePlugin_VersionString
const char* const versionString = JucePlugin_VersionString;
#else
// Used only when the build does not define JucePlugin_VersionString.
const char* const versionString = "1.0.0";
#endif
} // namespace

QorAnimatedAboutScreen::QorAnimatedAboutScreen()
{
    // The fractal image covers every pixel, so nothing behind the component needs painting.
    setOpaque (true);
    setBufferedToImage (true);
}

juce::String QorAnimatedAboutScreen::getBuildDate()
{
    // __DATE__ reads "Mmm dd yyyy" (a day below 10 has a leading blank).
    const auto tokens = juce::StringArray::fromTokens (__DATE__, " ", "");
    // Empty tokens are dropped, so the blank before a single-digit day does not shift the day and
    // year along.
    juce::StringArray parts;

    for (const auto& token : tokens)
        if (token.isNotEmpty())
            parts.add (token);

    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Stays 0 (January) when no abbreviation matches.
    int month = 0;

    for (int i = 0; i < 12; ++i)
        if (parts[0] == months[i])
            month = i;

    // juce::Time takes a month from 0 to 11, which is what the loop index gives; noon keeps the
    // date away from the day boundary.
    return juce::Time (parts[2].getIntValue(), month, parts[1].getIntValue(), 12, 0).toString (true, false);
}

void QorAnimatedAboutScreen::showCredits()
{
    // Rebuilt on every call, so the date and version are read again each time.
    credits = juce::String();
    credits << "\nQor Kestrum\n\n"
            << "Code by: Qorvane Audio Engineering\n"
            << "UI by: Qorvane Design Studio\n"
            << "www.qorvane.com\n\n"
            << "Version: " << versionString << " - build date: " << getBuildDate() << " ";

    // Passing true also asks for the keyboard focus.
    toFront (true);
    juce::Desktop::getInstance().getAnimator().fadeIn (this, fadeMilliseconds);
}

void QorAnimatedAboutScreen::mouseDown (const juce::MouseEvent&)
{
    juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeMilliseconds);
}

void QorAnimatedAboutScreen::resized() {}

// The fractal is recomputed over all 512 x 256 pixels on every paint, not only when the size
// changes.
void QorAnimatedAboutScreen::paint (juce::Graphics& g)
{
    const auto cx = getWidth() / 2;
    const auto cy = getHeight() / 2;

    renderFractal();

    // Starting from 0.9, the phase reaches 1.0 after 20 paints and wraps back to about 0.
    huePhase += 0.005f;

    if (huePhase >= 1.0f)
        huePhase -= 1.0f;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The fixed-size image is scaled to the component's bounds, so the fractal resolution does not
    // depend on the component size.
    g.drawImage (fractalImage, getLocalBounds().toFloat());

    if (frameCounter < creditFrames)
    {
        g.setFont (20.0f);
        g.setColour (juce::Colour (0xfff0f0fa));
        // The 400 x 200 box is centred on the component; allowing length + 1 lines removes any
        // practical limit on the line count.
        g.drawFittedText (credits, cx - 200, cy - 100, 400, 200, juce::Justification::centred, credits.length() + 1);
    }
}

void QorAnimatedAboutScreen::renderFractal()
{
    // Clearing first leaves every non-escaping point black, because the loop writes only pixels
    // that escape.
    fractalImage.clear (fractalImage.getBounds());

    const auto width = fractalImage.getWidth();
    const auto height = fractalImage.getHeight();
    const auto log32 = std::log (32.0);

    juce::Image::BitmapData pixels (fractalImage, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        // Rows map to the imaginary range -1 up to just below +1.
        const auto cIm = 2.0 * y / height - 1.0;

        for (int x = 0; x < width; ++x)
        {
            // Columns map to the real range -1.65 up to 1.35; for a width of 512, x = 256 gives
            // -0.15.
            const auto cRe = (2.0 * x / width - 1.0) * 1.5 - 0.15;
            double zRe = 0.0, zIm = 0.0;

            // Iterates z = z^2 + c from z = 0 and stops at the first step where |z|^2 exceeds 4.
            for (int i = 0; i < maxIterations; ++i)
            {
                const auto re = zRe * zRe - zIm * zIm + cRe;
                zIm = 2.0 * zRe * zIm + cIm;
                zRe = re;

                const auto magnitudeSquared = zRe * zRe + zIm * zIm;

                if (magnitudeSquared > 4.0)
                {
                    const auto k = i;
                    const auto logMagnitude = std::log (std::sqrt (magnitudeSquared));
                    // Smooths the step count using the escape magnitude; e.g. k = 2 and log|z| = 1
                    // give 32 x log(3.75) / log(32), about 12.2, so n = 12.
                    const auto n = (int) (32.0 * std::log (k + 1.75 - std::log (logMagnitude)) / log32);
                    // E.g. n = 12 gives 12 / 32 x 0.333, about 0.125, plus the current phase.
                    const auto hue = (float) n / 32.0f * 0.333f + huePhase;

                    pixels.setPixelColour (x, y, juce::Colours::red.withHue (hue));
                    break;
                }
            }
        }
    }
}
