// The plug-in's editor in a host window under a real window manager (openbox on a
// virtual X server of the test's own), closed the way a musician closes it: the
// window manager's close request, which a click on the title bar's close button
// sends. The host ends the process on any X error of a connection it does not
// expect errors on, as GTK's handler does; the plug-in's own X connection must
// never reach that handler.
//
// What goes wrong without care: JUCE inside the plug-in looks up the ancestry of its
// window one window at a time with XQueryTree, on focus changes and whenever a
// top-level window moves. While the window manager takes the closed window out of
// its frame and destroys the frame, such a walk may get the frame's id from one
// request and ask about the frame in the next: BadWindow on X_QueryTree. That is a
// race between two processes, so the test closes the editor at least kCycles times
// and goes on until the X server has indeed sent the plug-in's connection an error
// (it watches that connection's errors through the RECORD extension); only then has
// the run shown something. While the window closes, a notification slides along at
// the bottom of the desktop: each of its steps makes JUCE walk its window's ancestry
// again, so that the race comes up in a few dozen closes instead of a few thousand.

// The host's own toolkit connection (JUCE's, in this host) is told apart from the
// plug-in's by JUCE's X window system, which this file sees with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostTestSupport.h"
#include "VirtualDesktop.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

using namespace kestrum::host;

namespace juce
{
// One step of the message loop of JUCE's Linux message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** At least this many closes; more until the race has reached the plug-in, for at
    most kMaximumRaceMs (a few hundred closes on an idle machine, fewer on a busy one). */
constexpr int kCycles = 30;
constexpr juce::uint32 kMaximumRaceMs = 240000;
constexpr int kDeadlineMs = 20000;
constexpr int kSlideStepMicroseconds = 250;

int currentCycle = 0;
Display* observerDisplay = nullptr;
Display* hostToolkitDisplay = nullptr;
XErrorHandler hostToolkitHandler = nullptr;

/** The host's X error handler: like GTK's, it ends the process on any error that
    its toolkit does not expect. The toolkit's own connection keeps its handler
    (JUCE's, which ignores every error); the test's observing connection is no part
    of the host, and its requests on windows that vanish meanwhile may fail. */
int endTheProcess (Display* display, XErrorEvent* event)
{
    if (display == observerDisplay)
        return 0;

    if (display == hostToolkitDisplay && hostToolkitHandler != nullptr)
        return hostToolkitHandler (display, event);

    char text[160] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr,
                  "The host received an X error on closing the editor for the %d. time and ends: %s "
                  "(error_code %d request_code %d minor_code %d resource 0x%lx)\n",
                  currentCycle, text, (int) event->error_code, (int) event->request_code, (int) event->minor_code,
                  (unsigned long) event->resourceid);
    std::fflush (stderr);
    std::_Exit (1);
}

/** Puts the host's handler in for its lifetime, once the host's toolkit has its
    connection (as in a GTK host, whose toolkit is up before any plug-in loads). */
struct ScopedHostErrorHandler
{
    ScopedHostErrorHandler()
    {
        juce::Desktop::getInstance().getDisplays();
        hostToolkitDisplay = juce::XWindowSystem::getInstance()->getDisplay();
        hostToolkitHandler = XSetErrorHandler (endTheProcess);
    }

    ~ScopedHostErrorHandler()
    {
        XSetErrorHandler (hostToolkitHandler);
        hostToolkitDisplay = nullptr;
        hostToolkitHandler = nullptr;
    }
};

/** The host's window for the plug-in's editor: a top-level window with the window
    manager's title bar, whose close button only notes the request. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("Kestrum", juce::Colours::black, juce::DocumentWindow::closeButton, false)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        addToDesktop();
    }

    void closeButtonPressed() override { closeRequested = true; }

    bool closeRequested = false;
};

/** The test's own connections to the desktop: it watches windows, clicks, sends the
    window manager's close requests, slides a notification and counts the X errors
    the server sends one other client, apart from the host's and the plug-in's. */
class DesktopObserver
{
public:
    explicit DesktopObserver (const juce::String& displayName)
        : display (XOpenDisplay (displayName.toRawUTF8())), recordDisplay (XOpenDisplay (displayName.toRawUTF8()))
    {
        observerDisplay = display;
    }

    ~DesktopObserver()
    {
        if (recording != 0)
        {
            XRecordDisableContext (display, recording);
            XRecordFreeContext (display, recording);
            XSync (display, False);
        }

        observerDisplay = nullptr;

        for (auto* d : { recordDisplay, display })
            if (d != nullptr)
                XCloseDisplay (d);
    }

    bool isOpen() const noexcept { return display != nullptr && recordDisplay != nullptr; }

    /** The window manager's frame around a client window, once it has one; 0 before. */
    Window findFrame (Window client)
    {
        const auto root = DefaultRootWindow (display);
        Window current = client;

        for (;;)
        {
            const auto parent = parentOf (current);

            if (parent == 0)
                return 0;

            if (parent == root)
                return current == client ? 0 : current;

            current = parent;
        }
    }

    bool isViewable (Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    /** The window with the keyboard focus. */
    Window getFocus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus;
    }

    /** True when `window` lies inside `ancestor` (or is it). */
    bool isWithin (Window window, Window ancestor)
    {
        const auto root = DefaultRootWindow (display);

        for (; window != 0 && window != PointerRoot && window != root; window = parentOf (window))
            if (window == ancestor)
                return true;

        return false;
    }

    /** How many levels `window` lies below `ancestor`: 0 when it is the ancestor, -1
        when it is not inside it. */
    int getDepthBelow (Window window, Window ancestor)
    {
        const auto root = DefaultRootWindow (display);

        for (int depth = 0; window != 0 && window != root; ++depth, window = parentOf (window))
            if (window == ancestor)
                return depth;

        return -1;
    }

    /** True while the window is a child of the root window (as a frame is). */
    bool isTopLevel (Window window)
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool found = false;

        if (XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parent, &children, &count) != 0)
            for (unsigned int i = 0; i < count; ++i)
                found = found || children[i] == window;

        if (children != nullptr)
            XFree (children);

        return found;
    }

    /** The innermost window at a point of a window (whoever made it). */
    Window findInnermost (Window window, int x, int y)
    {
        for (;;)
        {
            int childX = 0, childY = 0;
            Window child = 0, unused = 0;

            if (XTranslateCoordinates (display, window, window, x, y, &childX, &childY, &child) == 0 || child == 0)
                return window;

            XTranslateCoordinates (display, window, child, x, y, &childX, &childY, &unused);
            window = child;
            x = childX;
            y = childY;
        }
    }

    /** A real click (through the XTest extension) at a point of a window. */
    void click (Window window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    /** Asks the window manager to close a client window, as wmctrl -c does and as the
        title bar's close button does: it sends the client WM_DELETE_WINDOW. */
    void requestClose (Window client)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = client;
        event.xclient.message_type = XInternAtom (display, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2; // the request comes from the user
        XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                    &event);
        XFlush (display);
    }

    /** Starts counting the BadWindow errors on X_QueryTree that the server sends the
        client that owns `resource`. */
    bool countErrorsOf (XID resource)
    {
        int major = 0, minor = 0;

        if (recording != 0 || ! XRecordQueryVersion (display, &major, &minor))
            return false;

        XRecordClientSpec client = resource;
        auto* range = XRecordAllocRange();
        range->errors.first = BadRequest;
        range->errors.last = 255;
        recording = XRecordCreateContext (display, 0, &client, 1, &range, 1);
        XFree (range);
        XSync (display, False);

        return recording != 0 && XRecordEnableContextAsync (recordDisplay, recording, countError, (XPointer) this);
    }

    /** The errors counted so far (collected from the server on each call). */
    int getErrorCount()
    {
        if (recording != 0)
            XRecordProcessReplies (recordDisplay);

        return errorCount;
    }

private:
    Window parentOf (Window window)
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &rootReturn, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            XFree (children);

        return parent;
    }

    static void countError (XPointer self, XRecordInterceptData* data)
    {
        // An X error on the wire: a zero byte, the error code, ..., the request's major
        // opcode in byte 10. Xlib hands these to the error handler (some others, of
        // requests Xlib makes for itself, it settles on its own).
        const auto* error = data->data;

        if (data->category == XRecordFromServer && data->data_len * 4 >= 32 && error[0] == X_Error
            && error[1] == BadWindow && error[10] == X_QueryTree)
            ++reinterpret_cast<DesktopObserver*> (self)->errorCount;

        XRecordFreeData (data);
    }

    Display* display = nullptr;
    Display* recordDisplay = nullptr;
    XRecordContext recording = 0;
    int errorCount = 0;
};

/** Another client on the desktop: a notification window (unmanaged, like a desktop's
    pop-ups) that slides along a few pixels at a time, from its own thread and over its
    own connection, while it is active. */
class SlidingNotification : private juce::Thread
{
public:
    explicit SlidingNotification (const juce::String& displayName)
        : juce::Thread ("Sliding notification"), display (XOpenDisplay (displayName.toRawUTF8()))
    {
        if (display == nullptr)
            return;

        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        window = XCreateWindow (display, DefaultRootWindow (display), 1060, 900, 200, 60, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow (display, window);
        XSync (display, False);
        startThread();
    }

    ~SlidingNotification() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (5000);

        if (display != nullptr)
            XCloseDisplay (display);
    }

    void setActive (bool shouldSlide)
    {
        active = shouldSlide;

        if (shouldSlide)
            notify();
    }

private:
    void run() override
    {
        for (int step = 0; ! threadShouldExit(); ++step)
        {
            // Resting, it waits to be made active (or to end).
            if (! active)
            {
                wait (-1);
                continue;
            }

            XMoveWindow (display, window, 1060, 900 - step % 60);
            XSync (display, False);

            // The pace of the slide is what provokes the race.
            ::usleep (kSlideStepMicroseconds);
        }
    }

    Display* display = nullptr;
    Window window = 0;
    std::atomic<bool> active { false };
};

/** Runs the host's message loop until the condition holds or the deadline passes,
    looking at the condition after each step of the loop: while the notification
    slides there is always something to do. */
bool waitFor (const std::function<bool()>& condition, int deadlineMs = kDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Points DISPLAY at the test's desktop for its lifetime. */
struct ScopedDisplay
{
    explicit ScopedDisplay (const juce::String& name)
        : previous (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}))
    {
        setenv ("DISPLAY", name.toRawUTF8(), 1);
    }

    ~ScopedDisplay() { setenv ("DISPLAY", previous.toRawUTF8(), 1); }

    juce::String previous;
};

/** The desktop comes first and goes last: the host's JUCE environment, and with it
    the plug-in, open their X connections on it and close them before it stops. */
class EditorWindowManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (desktop.isReady()) << desktop.getProblem();
        ASSERT_TRUE (observer.isOpen());
        ASSERT_TRUE (getBundle().isDirectory()) << getBundle().getFullPathName();
    }

    VirtualDesktop desktop;
    ScopedDisplay display { desktop.getDisplayName() };
    DesktopObserver observer { desktop.getDisplayName() };
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (EditorWindowManagerTest, ClosingTheEditorThroughTheWindowManagerLeavesTheHostRunning)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);

    ScopedHostErrorHandler hostHandler;

    // Like a GTK host, this one hides the plug-in's window when it is closed and shows
    // the same window, with the same editor, when it is opened again.
    auto window = std::make_unique<HostWindow> (instance->createEditorIfNeeded());
    SlidingNotification notification (desktop.getDisplayName());
    const auto client = (Window) window->getWindowHandle();
    bool countingPluginErrors = false;

    const auto giveUpAt = juce::Time::getMillisecondCounter() + kMaximumRaceMs;

    for (currentCycle = 1;; ++currentCycle)
    {
        SCOPED_TRACE (currentCycle);

        if (currentCycle > kCycles
            && (observer.getErrorCount() > 0 || juce::Time::getMillisecondCounter() > giveUpAt))
            break;

        window->setVisible (true);
        Window frame = 0;

        ASSERT_TRUE (waitFor ([&] {
            frame = observer.findFrame (client);
            return frame != 0 && observer.isViewable (frame);
        })) << "the window manager did not show the editor's window";

        // The musician clicks into the editor: into the plug-in's window, which lies in
        // the host's embedding window, two levels down. The plug-in asks for the keyboard
        // focus, the window manager gives the window the focus (either may come last).
        Window pluginWindow = 0;
        ASSERT_TRUE (waitFor ([&] {
            pluginWindow = observer.findInnermost (client, 30, 490);
            return observer.getDepthBelow (pluginWindow, client) >= 2;
        })) << "the plug-in's window did not appear in the host's window";
        observer.click (client, 30, 490);
        ASSERT_TRUE (waitFor ([&] { return observer.isWithin (observer.getFocus(), client); }))
            << "the editor's window did not get the focus";

        if (! countingPluginErrors)
            ASSERT_TRUE (countingPluginErrors = observer.countErrorsOf (pluginWindow)) << "no RECORD extension";

        // The title bar's close button: the window manager asks the host to close the
        // window, the host hides it, the window manager destroys the frame.
        // (Once in some hundred closes a request goes unanswered; the musician clicks again.)
        bool closeRequested = false;

        for (int click = 0; click < 5 && ! closeRequested; ++click)
        {
            observer.requestClose (client);
            closeRequested = waitFor ([&] { return window->closeRequested; }, kDeadlineMs / 5);
        }

        ASSERT_TRUE (closeRequested) << "no close request reached the host";
        window->closeRequested = false;
        notification.setActive (true);
        window->setVisible (false);
        const bool frameGone = waitFor ([&] { return ! observer.isTopLevel (frame); });
        notification.setActive (false);
        ASSERT_TRUE (frameGone) << "the frame stayed";
    }

    const int closed = currentCycle - 1;
    const int raced = observer.getErrorCount();
    std::printf ("Closed the editor through the window manager %d times; the plug-in's X connection received %d "
                 "BadWindow errors on X_QueryTree on the way\n",
                 closed, raced);
    RecordProperty ("ClosedThroughWindowManager", closed);
    RecordProperty ("ErrorsOnThePluginsConnection", raced);
    EXPECT_GE (closed, kCycles);
    EXPECT_GT (raced, 0) << "the window manager's race never reached the plug-in: this run showed nothing";
    EXPECT_TRUE (stillPlays (*instance));
}
