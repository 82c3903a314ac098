/*
 * Brings up a private X display for the editor tests. Xvfb is started first and picks its own
 * display number, which it reports back through a pipe. Then openbox is started on that display,
 * and the code waits until it announces itself on the root window. The constructor runs the two
 * steps in that order and stops at the first failure. It records the outcome in ready and leaves a
 * reason in problem. The destructor stops the window manager before the server.
 */
#include "VirtualDesktop.h"

#include "ChildExit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int startDeadlineMs = 30000;

/** The full path of a program on the PATH, or an empty string. */
juce::String findProgram (const juce::String& name)
{
    // Only absolute folders are tried, so relative PATH entries are skipped; with PATH unset,
    // /usr/bin alone is searched.
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", ""))
    {
        const juce::File candidate = juce::File (folder).getChildFile (name);

        if (folder.startsWithChar ('/') && candidate.existsAsFile())
            return candidate.getFullPathName();
    }

    return {};
}

/** Starts a program with the given arguments and extra environment entries. Its
    standard output goes nowhere, its errors to the test's log; keepOpen stays open
    in it. It gets SIGTERM when this thread ends. Returns its pid, or -1. */
pid_t spawn (const juce::String& path, const juce::StringArray& arguments, const juce::StringArray& environment,
             int keepOpen = -1)
{
    // Everything the child needs is made before fork: after it, only exec-safe calls.
    std::vector<std::string> argumentText { path.toStdString() }, environmentText;
    for (const auto& a : arguments)
        argumentText.push_back (a.toStdString());

    // An extra entry replaces an inherited one with the same name, compared up to and including
    // '=': passing DISPLAY=:5 drops the inherited DISPLAY.
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        bool replaced = false;
        for (const auto& extra : environment)
            replaced = replaced || entry.upToFirstOccurrenceOf ("=", true, false) == extra.upToFirstOccurrenceOf ("=", true, false);
        if (! replaced)
            environmentText.push_back (*e);
    }
    for (const auto& extra : environment)
        environmentText.push_back (extra.toStdString());

    std::vector<char*> argv, envp;
    for (auto& a : argumentText)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : environmentText)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // O_CLOEXEC keeps this descriptor out of other programs; the child's dup2 copies lack the
    // flag, so its stdin and stdout stay on /dev/null across execve.
    const int devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);
    const auto parent = ::getpid();
    const pid_t pid = ::fork();

    if (pid == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);

        // If the parent died before prctl took effect, no signal would ever arrive, so the child
        // ends here instead.
        if (::getppid() != parent)
            ::_exit (127);

        ::dup2 (devNull, STDIN_FILENO);
        ::dup2 (devNull, STDOUT_FILENO);

        // Leaves the child only its standard streams and keepOpen, which for Xvfb is the pipe end
        // it reports its display on.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepOpen)
                ::close (fd);

        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    ::close (devNull);
    return pid;
}

/** True once a window manager has announced itself on the display's root window. */
bool windowManagerAnnounced (Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto status = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW,
                                            &type, &format, &count, &remaining, &data);
    const bool announced = status == Success && type == XA_WINDOW && count == 1;

    if (data != nullptr)
        XFree (data);

    return announced;
}
} // namespace

VirtualDesktop::VirtualDesktop()
{
    ready = startServer() && startWindowManager();
}

VirtualDesktop::~VirtualDesktop()
{
    stop (windowManager);
    stop (server);
}

bool VirtualDesktop::startServer()
{
    const auto path = findProgram ("Xvfb");

    if (path.isEmpty())
    {
        problem = "Xvfb is not installed (tools/install-deps.sh installs it)";
        return false;
    }

    // Xvfb picks a free display number and writes it to the pipe once it accepts clients.
    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
    {
        problem = "no pipe";
        return false;
    }

    server = spawn (path, { "-displayfd", juce::String (pipeEnds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp" },
                    {}, pipeEnds[1]);
    ::close (pipeEnds[1]);

    // The write end is closed here, so only Xvfb holds it. If Xvfb exits without writing, read
    // gets end of file and the wait ends at once.
    juce::String number;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startDeadlineMs;
    pollfd readable { pipeEnds[0], POLLIN, 0 };

    while (! number.endsWithChar ('\n') && juce::Time::getMillisecondCounter() < deadline)
    {
        char c = 0;
        // jmax keeps the timeout at least 1 ms, because a negative timeout would make poll wait
        // without limit.
        const int waitMs = (int) (deadline - juce::Time::getMillisecondCounter());

        if (::poll (&readable, 1, juce::jmax (1, waitMs)) <= 0 || ::read (pipeEnds[0], &c, 1) != 1)
            break;

        number += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
    }

    ::close (pipeEnds[0]);

    // The trimmed text must be digits only and not empty. For example, "99\n" becomes display
    // ":99", while a timeout with partial text fails here.
    if (server < 0 || ! number.trim().containsOnly ("0123456789") || number.trim().isEmpty())
    {
        problem = "Xvfb did not start";
        return false;
    }

    displayName = ":" + number.trim();
    return true;
}

bool VirtualDesktop::startWindowManager()
{
    const auto path = findProgram ("openbox");

    if (path.isEmpty())
    {
        problem = "openbox is not installed (tools/install-deps.sh installs it)";
        return false;
    }

    windowManager = spawn (path, { "--sm-disable" }, { "DISPLAY=" + displayName });

    auto* display = XOpenDisplay (displayName.toRawUTF8());

    if (display == nullptr)
    {
        problem = "cannot connect to " + displayName;
        return false;
    }

    // The announcement is a property of the root window: its change wakes the
    // wait, and so does the end of the window manager.
    XSelectInput (display, DefaultRootWindow (display), PropertyChangeMask);
    ChildExit windowManagerExit (windowManager);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startDeadlineMs;
    bool announced = false;

    // Ends once the announcement is read, the window manager has exited, or the deadline passes.
    while (windowManager > 0 && ! (announced = windowManagerAnnounced (display)))
    {
        const auto left = (int) (deadline - juce::Time::getMillisecondCounter());

        if (left <= 0)
            break;

        pollfd events[] = { { ConnectionNumber (display), POLLIN, 0 }, { windowManagerExit.getFd(), POLLIN, 0 } };

        // Events Xlib has already taken off the socket would not wake poll, so it waits only when
        // none are queued.
        if (XPending (display) == 0)
            ::poll (events, 2, left);

        if (events[1].revents != 0)
        {
            // Reaps the exited window manager; -1 keeps the destructor from signalling a pid that
            // is gone.
            windowManagerExit.waitFor (0);
            windowManager = -1;
        }

        // The events are discarded; they only serve to wake the wait before the property is
        // checked again.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }
    }

    XCloseDisplay (display);

    if (! announced)
        problem = "openbox did not come up on " + displayName;

    return announced;
}

void VirtualDesktop::stop (pid_t& pid)
{
    if (pid <= 0)
        return;

    // The watch on the child's exit is set up before SIGTERM is sent. If no end is reported within
    // the limit, SIGKILL follows, and waitpid blocks until the process is reaped.
    ChildExit ended (pid);
    ::kill (pid, SIGTERM);

    if (! ended.waitFor (10000))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    // With -1 stored, a second stop on the same field returns at once.
    pid = -1;
}
