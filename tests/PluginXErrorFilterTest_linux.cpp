// The plug-in's X error filter with real X connections on the test's display: each
// stands for one client of the process (the plug-in's JUCE, the host's toolkit, a
// library that installs a handler later). Errors are provoked with XQueryTree on a
// window that does not exist, as JUCE's failing request does.

#include <gtest/gtest.h>

#include "plugin/PluginXErrorFilter.h"
#include "TestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace
{
/** One error as a handler saw it. */
struct SeenError
{
    Display* display;
    int errorCode, requestCode;
    XID resource;
};

std::vector<SeenError> seenByBase, seenByHost, seenByLater;
XErrorHandler beforeLater = nullptr;

/** What the host's toolkit found installed (standing in for Xlib's default handler,
    which would end the test). */
int baseHandler (Display* display, XErrorEvent* event)
{
    seenByBase.push_back ({ display, event->error_code, event->request_code, event->resourceid });
    return 0;
}

/** The host's handler, installed before the filter. */
int hostHandler (Display* display, XErrorEvent* event)
{
    seenByHost.push_back ({ display, event->error_code, event->request_code, event->resourceid });
    return 0;
}

/** A handler installed after the filter that, like most, hands every error on to the
    one it replaced. */
int laterHandler (Display* display, XErrorEvent* event)
{
    seenByLater.push_back ({ display, event->error_code, event->request_code, event->resourceid });
    return beforeLater != nullptr ? beforeLater (display, event) : 0;
}

/** The handler in front of the chain; Xlib can only swap, so it is put back at once. */
XErrorHandler frontHandler()
{
    const auto front = XSetErrorHandler (hostHandler);
    XSetErrorHandler (front);
    return front;
}

/** A window id of the connection that names no window. */
XID noSuchWindow (Display* display)
{
    return XAllocID (display);
}

/** Makes the request JUCE's walk makes on a vanished window, and waits for its answer. */
void queryMissingWindow (Display* display, XID window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, window, &root, &parent, &children, &count);

    if (children != nullptr)
        XFree (children);

    XSync (display, False);
}

/** Provokes that error once on each connection, in order. */
void provokeErrorsOn (std::initializer_list<Display*> displays)
{
    for (auto* display : displays)
        queryMissingWindow (display, noSuchWindow (display));
}

class PluginXErrorFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! kestrum::test::hasDisplay())
            GTEST_SKIP() << "needs an X display";

        seenByBase.clear();
        seenByHost.clear();
        seenByLater.clear();
        original = XSetErrorHandler (baseHandler);
        XSetErrorHandler (hostHandler);
    }

    void TearDown() override
    {
        for (auto* display : displays)
            XCloseDisplay (display);

        if (original != nullptr)
            XSetErrorHandler (original);
    }

    /** A new connection to the test's display (the test fails without one). */
    Display* open()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            throw std::runtime_error ("cannot open a connection to the X display");

        displays.push_back (display);
        return display;
    }

    void close (Display* display)
    {
        displays.erase (std::find (displays.begin(), displays.end(), display));
        XCloseDisplay (display);
    }

    XErrorHandler original = nullptr;
    std::vector<Display*> displays;
};
} // namespace

TEST_F (PluginXErrorFilterTest, DropsTheErrorsOfItsConnectionAndHandsOthersOnUnchanged)
{
    auto* plugin = open();
    auto* host = open();
    PluginXErrorFilter::installFor (plugin);
    ASSERT_TRUE (PluginXErrorFilter::isInChain());

    const struct
    {
        const char* what;
        Display* display;
        bool reachesHost;
    } cases[] = {
        { "the plug-in's connection", plugin, false },
        { "the host's connection", host, true },
        { "the plug-in's connection again", plugin, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        seenByHost.clear();
        const auto window = noSuchWindow (c.display);
        queryMissingWindow (c.display, window);

        if (! c.reachesHost)
        {
            EXPECT_TRUE (seenByHost.empty());
            continue;
        }

        ASSERT_EQ (seenByHost.size(), 1u);
        EXPECT_EQ (seenByHost[0].display, c.display);
        EXPECT_EQ (seenByHost[0].errorCode, BadWindow);
        EXPECT_EQ (seenByHost[0].requestCode, X_QueryTree);
        EXPECT_EQ (seenByHost[0].resource, window);
    }

    // Installing again for the same connection changes nothing.
    PluginXErrorFilter::installFor (plugin);
    provokeErrorsOn ({ host });
    EXPECT_EQ (seenByHost.size(), 1u);

    // When the plug-in's connection closes, the host's handler is in front again.
    close (plugin);
    EXPECT_FALSE (PluginXErrorFilter::isInChain());
    EXPECT_EQ (frontHandler(), &hostHandler);

    // A later connection of the plug-in brings the filter back in front.
    auto* reopened = open();
    PluginXErrorFilter::installFor (reopened);
    seenByHost.clear();
    provokeErrorsOn ({ reopened, host });
    ASSERT_EQ (seenByHost.size(), 1u);
    EXPECT_EQ (seenByHost[0].display, host);
    close (reopened);
    EXPECT_EQ (frontHandler(), &hostHandler);
}

TEST_F (PluginXErrorFilterTest, NeverUndoesAHandlerInstalledAfterItAndKeepsTheChainWorking)
{
    auto* plugin = open();
    auto* host = open();
    PluginXErrorFilter::installFor (plugin);
    beforeLater = XSetErrorHandler (laterHandler);

    // Through the later handler and the filter: the plug-in's errors stop at the filter,
    // the host's reach the host's handler.
    provokeErrorsOn ({ plugin, host });
    EXPECT_EQ (seenByLater.size(), 2u);
    ASSERT_EQ (seenByHost.size(), 1u);
    EXPECT_EQ (seenByHost[0].display, host);

    // The plug-in's connection closes: the later handler stays in front, the filter
    // stays behind it and passes everything on, to the host's handler.
    close (plugin);
    EXPECT_EQ (frontHandler(), &laterHandler);
    EXPECT_TRUE (PluginXErrorFilter::isInChain());
    seenByHost.clear();
    auto* other = open();
    provokeErrorsOn ({ other });
    ASSERT_EQ (seenByHost.size(), 1u);
    EXPECT_EQ (seenByHost[0].display, other);

    // A new connection of the plug-in puts the filter in front again, before the later
    // handler, which still hands the errors it gets on to the filter's older place.
    auto* reopened = open();
    PluginXErrorFilter::installFor (reopened);
    EXPECT_NE (frontHandler(), &laterHandler);
    seenByHost.clear();
    seenByLater.clear();
    provokeErrorsOn ({ reopened, host });
    ASSERT_EQ (seenByLater.size(), 1u);
    ASSERT_EQ (seenByHost.size(), 1u);
    EXPECT_EQ (seenByHost[0].display, host);
    close (reopened);
    EXPECT_EQ (frontHandler(), &laterHandler);

    // Once the later handler is gone (its owner put back the one it found), the filter
    // is out of the chain, and a new connection puts it in front again.
    XSetErrorHandler (beforeLater);
    beforeLater = nullptr;
    auto* third = open();
    PluginXErrorFilter::installFor (third);
    EXPECT_NE (frontHandler(), &hostHandler);
    close (third);
    EXPECT_EQ (frontHandler(), &hostHandler);
    EXPECT_FALSE (PluginXErrorFilter::isInChain());
}

TEST_F (PluginXErrorFilterTest, AHandlerThatPutsBackItsPredecessorLeavesNoGapAndNoLoop)
{
    // The host's toolkit goes and comes back, as JUCE's does in an application: it puts
    // back the handler it found and installs one again later, which leaves the filter
    // out of the chain without its knowing.
    auto* plugin = open();
    auto* host = open();
    PluginXErrorFilter::installFor (plugin);
    XSetErrorHandler (baseHandler);
    close (plugin);
    EXPECT_EQ (frontHandler(), &baseHandler) << "closing the plug-in's connection undid nothing";

    beforeLater = XSetErrorHandler (laterHandler);
    auto* reopened = open();
    PluginXErrorFilter::installFor (reopened);

    provokeErrorsOn ({ reopened });
    EXPECT_TRUE (seenByLater.empty());
    EXPECT_TRUE (seenByBase.empty());

    provokeErrorsOn ({ host });
    ASSERT_EQ (seenByLater.size(), 1u);
    EXPECT_EQ (seenByLater[0].display, host);
    ASSERT_EQ (seenByBase.size(), 1u) << "handed on once, without a loop";
    EXPECT_TRUE (seenByHost.empty()) << "the first toolkit handler is no longer in the chain";

    close (reopened);
    EXPECT_EQ (frontHandler(), &laterHandler);
    XSetErrorHandler (beforeLater);
    beforeLater = nullptr;
}
