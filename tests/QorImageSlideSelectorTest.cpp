#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "widgets/QorImageSlideSelector.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"

using namespace kestrum::test;

namespace
{
// Frames side by side, frame k filled with frameColour (k).
juce::Image makeSideBySideStrip (int frameWidth, int height, int frames)
{
    juce::Image image (juce::Image::ARGB, frameWidth * frames, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    for (int k = 0; k < frames; ++k)
    {
        g.setColour (frameColour (k));
        g.fillRect (k * frameWidth, 0, frameWidth, height);
    }

    return image;
}

// Five frames of 100 x 80, recording its reports.
struct Selector
{
    explicit Selector (int frames = 5)
        : selector (makeSideBySideStrip (100, 80, frames), frames)
    {
        selector.onChange = [this] (int index) { reports.add (index); };
    }

    // The user's drag: a press, a drag that scrolls the view to x, and the release.
    void dragTo (int x)
    {
        const juce::Point<float> from (50.0f, 40.0f), to (50.0f - (float) (x - selector.getViewPositionX()), 40.0f);
        selector.mouseDown (mouseEventAt (selector, from, from, false));
        selector.mouseDrag (mouseEventAt (selector, to, from, true));
        selector.setViewPosition (x, 0);
        selector.mouseUp (mouseEventAt (selector, to, from, true));
    }

    bool onAFrame() const { return selector.getViewPositionX() == selector.getIndex() * selector.getWidth(); }

    // Waits for the settle time and the glide to the frame, then past the settle that
    // the glide's last step starts again (it finds nothing to do).
    void settle()
    {
        EXPECT_TRUE (waitFor ([this] { return ! selector.isSnapping() && onAFrame(); }));
        EXPECT_TRUE (waitPast (QorImageSlideSelector::kSettleMs + 50));
    }

    QorImageSlideSelector selector;
    juce::Array<int> reports;
};
} // namespace

TEST (QorImageSlideSelector, ShowsOneFrameOfTheStrip)
{
    Selector s;
    EXPECT_EQ (s.selector.getBounds(), juce::Rectangle<int> (0, 0, 100, 80));
    EXPECT_EQ (s.selector.getFrameWidth(), 100);
    EXPECT_EQ (s.selector.getStrip().getBounds(), juce::Rectangle<int> (0, 0, 500, 80));
    EXPECT_FALSE (s.selector.isHorizontalScrollBarShown());
    EXPECT_FALSE (s.selector.isVerticalScrollBarShown());
    EXPECT_EQ (frameAt (snapshot (s.selector), 50, 40, 5), 0);
}

TEST (QorImageSlideSelector, DragReportsTheNearestFrameAndGlidesToIt)
{
    const struct
    {
        const char* what;
        int dragTo;
        int index;
        juce::Array<int> reports;
    } cases[] = {
        { "1.6 frames rounds to 2", 160, 2, { 2 } },
        { "half way between 1 and 2 selects 2", 150, 2, { 2 } },
        { "half way between 2 and 3 selects 2", 250, 2, { 2 } },
        { "to the last frame", 390, 4, { 4 } },
        { "ending in the starting frame reports nothing", 40, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Selector s;
        s.dragTo (c.dragTo);
        EXPECT_EQ (s.selector.getIndex(), c.index);
        EXPECT_EQ (s.reports, c.reports);

        s.settle();
        EXPECT_EQ (s.selector.getViewPositionX(), c.index * 100);
        EXPECT_EQ (s.reports, c.reports); // the glide reports nothing more
        EXPECT_EQ (frameAt (snapshot (s.selector), 50, 40, 5), c.index);
    }
}

TEST (QorImageSlideSelector, SidewaysWheelChoosesAFrameLikeADrag)
{
    Selector s;
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = -1.0f;
    const juce::Point<float> at (50.0f, 40.0f);
    s.selector.mouseWheelMove (mouseEventAt (s.selector, at, at, false, juce::ModifierKeys()), wheel);

    EXPECT_GT (s.selector.getViewPositionX(), 50);
    EXPECT_EQ (s.reports, juce::Array<int> ({ s.selector.getIndex() }));
    s.settle();
    EXPECT_EQ (s.selector.getViewPositionX(), s.selector.getIndex() * 100);
}

TEST (QorImageSlideSelector, SetValueGlidesWithoutAReport)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        double value;
        int index;
    } cases[] = { { 0.5, 2 }, { 1.0, 4 }, { 0.74, 2 }, { 0.75, 3 }, { 1.5, 4 }, { -0.5, 0 }, { nan, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        Selector s;
        s.selector.setValue (c.value);
        EXPECT_EQ (s.selector.getIndex(), c.index);
        s.settle();
        EXPECT_EQ (s.selector.getViewPositionX(), c.index * 100);
        EXPECT_EQ (s.selector.getIndex(), c.index);
        EXPECT_TRUE (s.reports.isEmpty());
    }

    // After a set, the next movement of the user's reports again.
    Selector s;
    s.selector.setValue (1.0);
    s.settle();
    s.dragTo (90);
    EXPECT_EQ (s.reports, juce::Array<int> ({ 1 }));
}

TEST (QorImageSlideSelector, PressDuringTheGlideStopsItWhereItIs)
{
    Selector s;
    const auto midGlide = [&s] {
        const auto x = s.selector.getViewPositionX();
        return s.selector.isSnapping() && x > 0 && x < 400;
    };

    // The glide is caught half way. A loaded machine may draw all of it in one step,
    // so it goes back and forth until it is caught.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && ! caught; ++attempt)
    {
        const int target = attempt % 2 == 0 ? 400 : 0;
        s.selector.setValue (target == 400 ? 1.0 : 0.0);
        const auto arrived = [&] { return ! s.selector.isSnapping() && s.selector.getViewPositionX() == target; };
        caught = waitFor ([&] { return midGlide() || arrived(); }) && midGlide();
    }
    ASSERT_TRUE (caught);

    const juce::Point<float> at (50.0f, 40.0f);
    s.selector.mouseDown (mouseEventAt (s.selector, at, at, false));
    EXPECT_FALSE (s.selector.isSnapping());
    const auto stoppedAt = s.selector.getViewPositionX();
    EXPECT_GT (stoppedAt, 0);
    EXPECT_LT (stoppedAt, 400);
    // Some steps of the glide's timer later, and before the settle time after which the
    // view goes to the nearest frame, it has not moved.
    EXPECT_TRUE (waitPast (50));
    EXPECT_EQ (s.selector.getViewPositionX(), stoppedAt);
}

TEST (QorImageSlideSelector, ArrowsPointWhereMoreFramesLie)
{
    const juce::Colour arrow (0xffff00ff);

    const struct
    {
        double value;
        bool left, right;
    } cases[] = { { 0.0, false, true }, { 0.5, true, true }, { 1.0, true, false } };

    for (const auto& c : cases)
    {
        Selector s;
        s.selector.showArrows (arrow);
        s.selector.setValue (c.value);
        s.settle();
        const auto image = snapshot (s.selector);
        writePng (image, "slide-selector-" + juce::String (c.value));
        EXPECT_EQ (coloursNear (image.getPixelAt (2, 40), arrow, 8), c.left) << c.value;
        EXPECT_EQ (coloursNear (image.getPixelAt (97, 40), arrow, 8), c.right) << c.value;
        EXPECT_EQ (frameAt (image, 50, 40, 5), s.selector.getIndex());
    }

    // Without showArrows there are none.
    Selector s;
    const auto image = snapshot (s.selector);
    EXPECT_FALSE (coloursNear (image.getPixelAt (97, 40), juce::Colours::white, 8));
}

TEST (QorImageSlideSelector, FewerThanTwoFramesStayOnTheOnlyFrame)
{
    for (const int frames : { 1, 0, -3 })
    {
        SCOPED_TRACE (frames);
        QorImageSlideSelector selector (makeSideBySideStrip (100, 80, 1), frames);
        EXPECT_EQ (selector.getFrameCount(), 1);
        EXPECT_EQ (selector.getFrameWidth(), 100);
        selector.setValue (0.7);
        selector.setValue (1.0);
        EXPECT_EQ (selector.getIndex(), 0);
    }

    // A null picture gives an empty selector that still takes values.
    QorImageSlideSelector empty (juce::Image(), 4);
    empty.setValue (1.0);
    empty.setViewPosition (50, 0);
    EXPECT_EQ (empty.getIndex(), 3);
    EXPECT_TRUE (waitPast (QorImageSlideSelector::kSettleMs + 50)); // its settle step finds no strip
}

TEST (QorImageSlideSelector, SelectorDeletedWhileSettlingLeavesNothingBehind)
{
    auto s = std::make_unique<Selector>();
    s->selector.setValue (1.0);
    EXPECT_TRUE (waitFor ([&] { return s->selector.isSnapping(); }));
    s.reset();
    EXPECT_TRUE (waitPast (QorImageSlideSelector::kSettleMs + 60)); // the glide's steps find nothing
}
