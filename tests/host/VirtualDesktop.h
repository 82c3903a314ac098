#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** A desktop of its own for one test: a virtual X server (Xvfb) on a free display
    number and the openbox window manager on it, so that the test's windows get
    frames, focus and close requests from a real window manager without touching
    the display other tests share.

    The constructor starts both and returns when the window manager has announced
    itself on the display (or the deadline has passed: isReady() tells); the
    destructor ends them, the window manager first. Both die with the test process
    too, should it end early. Linux only; the test's thread only. */
class VirtualDesktop
{
public:
    VirtualDesktop();
    ~VirtualDesktop();

    bool isReady() const noexcept { return ready; }

    /** What went wrong when the desktop is not ready. */
    const juce::String& getProblem() const noexcept { return problem; }

    /** The display name, like ":12". */
    const juce::String& getDisplayName() const noexcept { return displayName; }

private:
    bool startServer();
    bool startWindowManager();
    static void stop (pid_t& pid);

    pid_t server = -1, windowManager = -1;
    juce::String displayName, problem;
    bool ready = false;

    VirtualDesktop (const VirtualDesktop&) = delete;
    VirtualDesktop& operator= (const VirtualDesktop&) = delete;
};
