#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD

// JUCE's window system, and with it the Display* of its connection, is declared with
// the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "PluginXErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace
{
using CloseDisplayProc = int (*) (Display*, XExtCodes*);

/** The three Xlib functions the filter needs, from the library JUCE loads too. The
    filter keeps its own reference, so they stay valid whatever JUCE does with its. */
struct Xlib
{
    bool load()
    {
        if (handle != nullptr)
            return true;

        handle = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (handle == nullptr)
            return false;

        setErrorHandler = reinterpret_cast<XErrorHandler (*) (XErrorHandler)> (dlsym (handle, "XSetErrorHandler"));
        addExtension = reinterpret_cast<XExtCodes* (*) (Display*)> (dlsym (handle, "XAddExtension"));
        setCloseDisplay = reinterpret_cast<CloseDisplayProc (*) (Display*, int, CloseDisplayProc)> (
            dlsym (handle, "XESetCloseDisplay"));

        if (setErrorHandler != nullptr && addExtension != nullptr && setCloseDisplay != nullptr)
            return true;

        unload();
        return false;
    }

    void unload()
    {
        if (handle != nullptr)
            dlclose (handle);

        handle = nullptr;
        setErrorHandler = nullptr;
        addExtension = nullptr;
        setCloseDisplay = nullptr;
    }

    void* handle = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    XExtCodes* (*addExtension) (Display*) = nullptr;
    CloseDisplayProc (*setCloseDisplay) (Display*, int, CloseDisplayProc) = nullptr;
};

// The places the filter holds in the process's chain of handlers. Place 0 is the
// newest: the filter stands in front of predecessors[0]. An older place stays when a
// handler installed later may still call the filter as its predecessor; a call that
// comes back into the filter (one level deeper on the same thread) belongs to the next
// older place and goes on to that place's predecessor.
constexpr int maxPlaces = 8;

// All of it is trivially destructible except the guard at the end, so nothing of the
// filter goes away at unload or exit while the handler may still be called.
std::mutex stateLock;
std::atomic<Display*> filteredDisplay { nullptr };
int filteredDisplayExtension = 0;
std::atomic<XErrorHandler> predecessors[maxPlaces] {};
std::atomic<int> places { 0 };
thread_local int callDepth = 0;
bool moduleKeptLoaded = false;
Xlib xlib;

/** The handler: drops the errors of the filtered connection, hands all others on to
    the predecessor of the place the call came through. */
int filterErrors (Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == filteredDisplay.load (std::memory_order_acquire))
        return 0;

    const int place = callDepth;

    if (place >= juce::jmax (1, places.load (std::memory_order_acquire)) || place >= maxPlaces)
        return 0; // a loop through handlers the filter does not know of

    auto* next = predecessors[place].load (std::memory_order_acquire);

    if (next == nullptr)
        return 0;

    ++callDepth;
    const auto result = next (display, event);
    --callDepth;
    return result;
}

/** Keeps this module mapped until the process ends, whatever the host unloads. */
void keepModuleLoaded()
{
    if (moduleKeptLoaded)
        return;

    Dl_info info {};

    if (dladdr (reinterpret_cast<void*> (&filterErrors), &info) != 0 && info.dli_fname != nullptr)
        moduleKeptLoaded = dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

/** Puts the filter in front of the installed handler. Locked. */
void joinChain()
{
    // Xlib can only swap handlers: whatever was in front comes back from putting ours there.
    const auto front = xlib.setErrorHandler (filterErrors);
    const int held = places.load();

    if (front == filterErrors || (held > 0 && front == predecessors[0].load()))
        return; // in front already, or back in the place it had

    // A new place in front of a handler installed after the filter, which may call the
    // filter's older place, or after the filter was left out of the chain.
    for (int i = juce::jmin (held, maxPlaces - 1); i > 0; --i)
        predecessors[i] = predecessors[i - 1].load();

    predecessors[0] = front;
    places = juce::jmin (held + 1, maxPlaces);
}

/** Gives up the newest place when the filter is in front there (or that place is gone);
    otherwise the filter stays, passing errors on. While any place is held the module
    stays loaded, so that handlers installed later can still call the filter. Locked;
    `atExit` when the module's static data goes (unload or process exit), where keeping
    the module loaded is too late. */
void leaveChain (bool atExit)
{
    const int held = places.load();

    if (held == 0)
        return;

    const auto predecessor = predecessors[0].load();
    const auto front = xlib.setErrorHandler (predecessor);

    if (front == filterErrors || front == predecessor)
    {
        for (int i = 0; i + 1 < held; ++i)
            predecessors[i] = predecessors[i + 1].load();

        places = held - 1;
    }
    else
    {
        xlib.setErrorHandler (front); // installed after the filter: it stays in front
    }

    if (atExit)
        return;

    if (places.load() > 0)
        keepModuleLoaded();
    else if (! moduleKeptLoaded)
        xlib.unload();
}

/** Called by Xlib inside XCloseDisplay of a filtered connection, after its last errors
    have been handled. */
int connectionClosing (Display* display, XExtCodes*)
{
    const std::lock_guard<std::mutex> lock (stateLock);

    if (display == filteredDisplay.load())
    {
        filteredDisplay = nullptr;
        leaveChain (false);
    }

    return 0;
}

/** Takes the filter out at the latest when this module's static data goes, should the
    connection still be open then. */
struct UnloadGuard
{
    ~UnloadGuard()
    {
        const std::lock_guard<std::mutex> lock (stateLock);

        if (auto* display = filteredDisplay.exchange (nullptr))
            xlib.setCloseDisplay (display, filteredDisplayExtension, nullptr);

        leaveChain (true);
    }
} unloadGuard;
} // namespace

void PluginXErrorFilter::installForJuceDisplay()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;

    if (auto* windowSystem = juce::XWindowSystem::getInstance())
        installFor (windowSystem->getDisplay());
}

void PluginXErrorFilter::installFor (_XDisplay* display)
{
    if (display == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (stateLock);

    if (display == filteredDisplay.load() || ! xlib.load())
        return;

    // Without word of the connection's end its address could later name another one.
    auto* codes = xlib.addExtension (display);

    if (codes == nullptr)
    {
        if (places.load() == 0 && ! moduleKeptLoaded)
            xlib.unload();

        return;
    }

    xlib.setCloseDisplay (display, codes->extension, connectionClosing);
    filteredDisplayExtension = codes->extension;
    filteredDisplay = display;
    joinChain();
}

bool PluginXErrorFilter::isInChain()
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return places.load() > 0;
}

#endif
