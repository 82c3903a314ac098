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

// All of it is trivially destructible except the guard at the end, so nothing of the
// filter goes away at unload or exit while the handler may still be called.
std::mutex stateLock;
std::atomic<Display*> filteredDisplay { nullptr };
int filteredDisplayExtension = 0;
std::atomic<XErrorHandler> previousHandler { nullptr };
bool inChain = false;
bool moduleKeptLoaded = false;
Xlib xlib;

/** The handler: drops the errors of the filtered connection, hands all others on. */
int filterErrors (Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == filteredDisplay.load (std::memory_order_acquire))
        return 0;

    if (auto* next = previousHandler.load (std::memory_order_acquire))
        return next (display, event);

    return 0;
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

/** Puts the filter in front of the installed handler, or leaves it where it is when a
    handler installed after it is still in front (that one may call it). Locked. */
void joinChain()
{
    if (! inChain)
    {
        previousHandler = xlib.setErrorHandler (filterErrors);
        inChain = true;
        return;
    }

    // Xlib can only swap handlers: whatever is in front comes back from putting ours there.
    const auto front = xlib.setErrorHandler (filterErrors);

    if (front != filterErrors && front != previousHandler.load())
        xlib.setErrorHandler (front);
}

/** Takes the filter out when it is in front; otherwise it stays as a pass-through in
    the chain, and the module stays loaded. Locked; `atExit` when the module's static
    data goes (unload or process exit), where keeping it loaded is too late. */
void leaveChain (bool atExit)
{
    if (! inChain)
        return;

    const auto front = xlib.setErrorHandler (previousHandler.load());

    if (front == filterErrors || front == previousHandler.load())
    {
        // The previous handler stays noted: a call that came in just before still uses it.
        inChain = false;

        if (! moduleKeptLoaded && ! atExit)
            xlib.unload();

        return;
    }

    xlib.setErrorHandler (front);

    if (! atExit)
        keepModuleLoaded();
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
        if (! inChain && ! moduleKeptLoaded)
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
    return inChain;
}

#endif
