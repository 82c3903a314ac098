/*
 * Keeps one frame of a filmstrip in view by scrolling the whole strip inside the viewport and
 * settling it on whole frames. Every movement of the view, whether by drag, wheel or glide, passes
 * through visibleAreaChanged, which recomputes the index and restarts a one-shot settle timer.
 * timerCallback then animates the strip's bounds onto that frame. The userMoved flag decides
 * whether an index change reaches onChange: drags and the viewport's own wheel events set it, and
 * setValue and each report clear it.
 */
#include "widgets/QorImageSlideSelector.h"

#include <cmath>

QorImageSlideSelector::QorImageSlideSelector (const juce::Image& filmstrip, int frames)
    : frameCount (juce::jmax (1, frames))
{
    // An invalid image leaves the frame size at 0, the component at its current size and no strip
    // in view.
    if (filmstrip.isValid())
    {
        frameWidth = filmstrip.getWidth() / frameCount;
        frameHeight = filmstrip.getHeight();
        setSize (frameWidth, frameHeight);

        strip.setImage (filmstrip, juce::RectanglePlacement::centred);
        strip.setSize (filmstrip.getWidth(), filmstrip.getHeight());
        setViewedComponent (&strip, false);
    }

    setScrollBarsShown (false, false, true, true);
    setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Listening to nested children as well lets drags that land on the strip reach mouseDrag and
    // mouseUp.
    addMouseListener (this, true);
}

QorImageSlideSelector::~QorImageSlideSelector()
{
    // Letting go of the strip moves the view back to 0, which is no choice of the user's.
    onChange = nullptr;
    animator.cancelAllAnimations (false);
    removeMouseListener (this);
    setViewedComponent (nullptr, false);
    stopTimer();
}

void QorImageSlideSelector::showArrows (juce::Colour colour)
{
    arrowsShown = true;
    arrowColour = colour;
    repaint();
}

void QorImageSlideSelector::setValue (double value)
{
    // NaN counts as 0. With 5 frames, 0.6 gives (int) (4 x 0.6) = 2 and 1.0 gives the last frame,
    // 4. Clearing userMoved stops the glide that follows from reporting.
    const auto x = std::isnan (value) ? 0.0 : juce::jlimit (0.0, 1.0, value);
    const auto newIndex = (int) ((double) (frameCount - 1) * x);

    if (newIndex == index)
        return;

    index = newIndex;
    userMoved = false;
    startTimer (kSettleMs);
}

bool QorImageSlideSelector::isSnapping()
{
    return animator.isAnimating (&strip);
}

void QorImageSlideSelector::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    const int width = getWidth();

    if (width > 0)
    {
        // The view's x divided by the component width, rounded to a frame: width 100 and x 260
        // give frame 3.
        const int newIndex = juce::jlimit (0, frameCount - 1,
                                           juce::roundToInt ((double) newVisibleArea.getX() / (double) width));

        if (newIndex != index)
        {
            index = newIndex;

            if (userMoved && onChange)
            {
                userMoved = false;
                onChange (index);
            }
        }
    }

    // Each movement restarts the settle wait. While a drag scroll is in progress no timer runs,
    // and mouseUp starts it after the release.
    stopTimer();

    if (! isCurrentlyScrollingOnDrag())
        startTimer (kSettleMs);
}

void QorImageSlideSelector::timerCallback()
{
    stopTimer();

    if (animator.isAnimating (&strip))
        return;

    // The strip sits at minus the view position, so frame 2 of a 100-wide component puts it at x
    // -200.
    const juce::Rectangle<int> target (-index * getWidth(), 0, strip.getWidth(), strip.getHeight());

    if (strip.getBounds() != target)
        animator.animateComponent (&strip, target, 1.0f, kSettleMs, false, 0.0, 0.0);
}

void QorImageSlideSelector::mouseDown (const juce::MouseEvent& e)
{
    // Stopping a glide lets the press grab the strip where it currently stands.
    animator.cancelAnimation (&strip, false);
    juce::Viewport::mouseDown (e);
}

void QorImageSlideSelector::mouseDrag (const juce::MouseEvent&)
{
    userMoved = true;
}

void QorImageSlideSelector::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    userMoved = true;
    startTimer (kSettleMs);
}

void QorImageSlideSelector::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A sideways wheel scrolls the strip like a drag, so the frame it reaches is the user's
    // choice too. (The copies heard from the strip are not the viewport's own events.)
    if (e.eventComponent == this)
        userMoved = true;

    juce::Viewport::mouseWheelMove (e, wheel);
}

void QorImageSlideSelector::paintOverChildren (juce::Graphics& g)
{
    if (! arrowsShown)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (arrowColour);

    if (index < frameCount - 1)
        g.drawArrow ({ w - 10.0f, h / 2.0f, w, h / 2.0f }, 0.0f, h / 4.0f, 10.0f);

    if (index > 0)
        g.drawArrow ({ 10.0f, h / 2.0f, 0.0f, h / 2.0f }, 0.0f, h / 4.0f, 10.0f);
}
