#pragma once

namespace QorStandalone
{
/** Turns the operating system's requests to end the program into the
    application's systemRequestedQuit on the message thread, so that they take
    the same road as any other quit request (state saved, then shutdown).

    On Linux these are SIGTERM (from the session or a service manager) and
    SIGINT (Ctrl-C in a terminal): the signal handler only writes one byte into
    a pipe, and the message loop's file-descriptor callback does the rest. On
    other platforms the system's own quit messages already reach JUCE, and this
    class does nothing.

    Owned by the application object; install after JUCE's message manager
    exists, remove before it goes. One instance per process. */
class SystemQuitSignals
{
public:
    SystemQuitSignals() = default;
    ~SystemQuitSignals();

    void install();
    void remove();

private:
    bool installed = false;

    SystemQuitSignals (const SystemQuitSignals&) = delete;
    SystemQuitSignals& operator= (const SystemQuitSignals&) = delete;
};
} // namespace QorStandalone
