#pragma once

struct _XDisplay;

/** Keeps the X errors of the plug-in's own X connection away from the host.

    Inside a plug-in, JUCE talks to the X server over a connection of its own, but
    installs no X error handler there (it does so only in a standalone application),
    and Xlib has a single error handler per process: the host's. Some of JUCE's
    requests fail as a matter of course, for instance when it looks up the ancestry of
    its window while the window manager destroys the frame around it; a GTK host's
    handler ends the process on any such error. The filter goes in front of the
    process's handler and drops the errors of JUCE's connection only; every error of
    any other connection goes, unchanged, to the handler that was installed before it.

    The editor calls installForJuceDisplay() on the message thread each time it is
    made; the first call for a connection puts the filter in front, later ones change
    nothing. The filter takes itself out when that connection closes (JUCE closes it
    at its shutdown, when the host releases the last object of the plug-in, before the
    host can unload the module): it puts back the handler it found, if it is still in
    front. If someone installed a handler after it, that handler may call the filter
    as its predecessor, and putting back the older one would undo theirs; then the
    filter stays in the chain, passing every error on, and keeps the module's code
    loaded (RTLD_NODELETE), so that the chain stays valid after the host unloads the
    plug-in. A later connection puts the filter in front again; an error that the
    later handler hands back to the filter's older place goes on from there, so no
    handler is skipped and none is called twice. (Nor can the filter be lost when the
    owner of the handler it stood before puts back its own predecessor, as JUCE does
    when it shuts down in an application.)

    In a standalone application JUCE's own handler already ignores every X error, and
    installForJuceDisplay() does nothing. On other systems there is nothing to do. The
    handler itself takes no lock and allocates nothing; installing and the closing of
    the connection take a lock of their own. */
class PluginXErrorFilter
{
public:
    /** Filters the connection of JUCE's window system in this module, when the code
        runs inside a host and JUCE has a display. */
    static void installForJuceDisplay();

    /** Filters `display` from now until it is closed (the filter watches one
        connection at a time). installForJuceDisplay passes JUCE's connection; tests
        pass connections of their own. Null is ignored. */
    static void installFor (_XDisplay* display);

    /** True while the filter's handler is in the process's chain of X error handlers,
        in front or behind handlers installed after it. */
    static bool isInChain();

    PluginXErrorFilter() = delete;
};
