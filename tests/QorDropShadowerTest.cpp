#include <gtest/gtest.h>

#include "widgets/QorCustomKnob.h"
#include "widgets/QorDropShadower.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// A page with one opaque control at (700, 220), 150 x 30, like the shipped effect sliders.
struct ShadowPage
{
    ShadowPage()
    {
        page.setSize (1024, 512);
        page.addAndMakeVisible (before);
        page.addAndMakeVisible (control);
        page.addAndMakeVisible (after);
        control.setBounds (700, 220, 150, 30);
    }

    juce::Component page;
    juce::Component before, control, after;
};

juce::uint8 alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (QorDropShadower, CoversTheTargetGrownByItsRadiusAndSitsBehindIt)
{
    const struct
    {
        int radius;
        juce::Point<int> offset;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { 10, { 1, 1 }, { 691, 211, 170, 50 } }, // "0x80000000,10,1,1"
        { 10, { 0, 0 }, { 690, 210, 170, 50 } }, // "0x80000000,10"
        { 0, { 0, 0 }, { 700, 220, 150, 30 } },  // "0x80000000"
        { 4, { -3, 5 }, { 693, 221, 158, 38 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.radius);
        ShadowPage p;
        QorDropShadower shadow (&p.control, juce::Colour (0x80000000), c.radius, c.offset, {});

        EXPECT_EQ (shadow.getBounds(), c.bounds);
        EXPECT_TRUE (shadow.isVisible());
        EXPECT_EQ (shadow.getParentComponent(), &p.page);
        // The control lies in front of its shadow, the shadow in front of the older children.
        EXPECT_EQ (p.page.getChildren().getLast(), &p.control);
        EXPECT_GT (p.page.getIndexOfChildComponent (&shadow), p.page.getIndexOfChildComponent (&p.after));
        EXPECT_EQ (shadow.getShape().getBounds(),
                   juce::Rectangle<float> ((float) (c.radius - c.offset.x), (float) (c.radius - c.offset.y), 150.0f,
                                           30.0f));
    }
}

TEST (QorDropShadower, ShadowIsSoftShiftedAndInsideItsBounds)
{
    ShadowPage p;
    QorDropShadower shadow (&p.control, juce::Colour (0x80000000), 10, { 1, 1 }, {});
    const auto image = snapshot (shadow);
    writePng (image, "drop-shadow-slider");

    // Under the target's middle: the full colour (alpha 0x80), black.
    EXPECT_TRUE (pixelIs (image, 85, 25, juce::Colour (0x80000000), 3));
    // Soft edges: fading out over the radius, nothing left at the border of the bounds.
    EXPECT_LT (alphaAt (image, 2, 25), alphaAt (image, 6, 25));
    EXPECT_LT (alphaAt (image, 6, 25), alphaAt (image, 14, 25));
    EXPECT_LE (alphaAt (image, 0, 25), 2);
    EXPECT_LE (alphaAt (image, 169, 25), 2);
    EXPECT_LE (alphaAt (image, 85, 0), 2);
    EXPECT_LE (alphaAt (image, 85, 49), 2);
    // Centred in its bounds, which are the target's moved by (1, 1): the shadow lies under the
    // target shifted by the offset.
    EXPECT_EQ (alphaAt (image, 161, 25), alphaAt (image, 8, 25));
    EXPECT_EQ (alphaAt (image, 85, 41), alphaAt (image, 85, 8));
    EXPECT_EQ (shadow.getBounds().getCentre(), p.control.getBounds().getCentre() + juce::Point<int> (1, 1));
}

TEST (QorDropShadower, HiddenTargetCastsNoShadowAndMovesLeaveItWhereItWas)
{
    ShadowPage p;
    QorDropShadower shadow (&p.control, juce::Colour (0x80000000), 10, { 1, 1 }, {});

    p.control.setVisible (false);
    const auto hidden = snapshot (shadow);
    for (int y = 0; y < hidden.getHeight(); y += 2)
        for (int x = 0; x < hidden.getWidth(); x += 2)
            ASSERT_EQ (alphaAt (hidden, x, y), 0);

    p.control.setVisible (true);
    p.control.setBounds (100, 100, 60, 60);
    EXPECT_EQ (shadow.getBounds(), juce::Rectangle<int> (691, 211, 170, 50));
    EXPECT_TRUE (pixelIs (snapshot (shadow), 85, 25, juce::Colour (0x80000000), 3));
}

TEST (QorDropShadower, KnobShadowIsRoundSliderShadowIsSquare)
{
    juce::Component page;
    page.setSize (400, 400);
    QorCustomKnob knob ("k");
    page.addAndMakeVisible (knob);
    knob.setBounds (100, 100, 60, 60);
    juce::Component square;
    page.addAndMakeVisible (square);
    square.setBounds (200, 100, 60, 60);

    QorDropShadower round (&knob, juce::Colour (0xff000000), 3, { 0, 0 }, knob.getShadowShape());
    QorDropShadower plain (&square, juce::Colour (0xff000000), 3, { 0, 0 }, {});

    const auto roundImage = snapshot (round);
    const auto plainImage = snapshot (plain);
    writePng (roundImage, "drop-shadow-knob");

    // Same bounds; the circle (4..56 in the knob) leaves the corners of the knob's square empty.
    EXPECT_EQ (round.getBounds().withZeroOrigin(), plain.getBounds().withZeroOrigin());
    EXPECT_EQ (alphaAt (roundImage, 3 + 33, 3 + 33), 0xff); // centre
    EXPECT_EQ (alphaAt (plainImage, 3 + 33, 3 + 33), 0xff);
    EXPECT_LE (alphaAt (roundImage, 3 + 3, 3 + 3), 2);      // corner of the square
    EXPECT_EQ (alphaAt (plainImage, 3 + 8, 3 + 8), 0xff);
    EXPECT_LE (alphaAt (roundImage, 3 + 8, 3 + 8), 0x20);
    EXPECT_GT (alphaAt (roundImage, 3 + 30, 3 + 12), 0xf0); // inside the top of the circle
}

TEST (QorDropShadower, RadiusZeroGivesAHardEdgeWithoutAssertion)
{
    ShadowPage p;
    QorDropShadower shadow (&p.control, juce::Colour (0x80000000), 0, { 0, 0 }, {});
    const auto image = snapshot (shadow);
    EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colour (0x80000000), 2));
    EXPECT_TRUE (pixelIs (image, 149, 29, juce::Colour (0x80000000), 2));

    // A transparent colour (from a "Shadow" text with nothing readable) shows nothing.
    QorDropShadower invisible (&p.control, juce::Colour (0x00000000), 10, { 1, 1 }, {});
    EXPECT_EQ (alphaAt (snapshot (invisible), 85, 25), 0);
}

TEST (QorDropShadower, TargetWithoutParentIsLeftAlone)
{
    juce::Component orphan;
    orphan.setBounds (10, 10, 50, 20);
    QorDropShadower shadow (&orphan, juce::Colour (0x80000000), 5, { 0, 0 }, {});
    EXPECT_EQ (shadow.getParentComponent(), nullptr);
    EXPECT_EQ (shadow.getBounds(), juce::Rectangle<int> (5, 5, 60, 30));
}
