/*
 * Routes SIGTERM and SIGINT to the application's systemRequestedQuit through a pipe: the handler
 * writes one byte, and a message-loop callback on the read end drains the pipe and asks for the
 * quit. install registers that callback before swapping in the handlers, and remove restores the
 * saved handlers before closing the pipe.
 */
#include "SystemQuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace QorStandalone
{
namespace
{
int quitPipe[2] = { -1, -1 };
struct sigaction previousTerm, previousInt;

void requestQuitFromSignal (int)
{
    // write can change errno, so it is restored for the code the signal interrupted.
    const auto savedErrno = errno;
    const char byte = 'q';
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
    errno = savedErrno;
}

void drainAndQuit (int fd)
{
    char buffer[64];

    // The read end is non-blocking, so this loop stops once the pipe is empty.
    while (::read (fd, buffer, sizeof (buffer)) > 0)
    {
    }

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

SystemQuitSignals::~SystemQuitSignals()
{
    remove();
}

void SystemQuitSignals::install()
{
    if (installed || ::pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], drainAndQuit);

    struct sigaction action {};
    action.sa_handler = requestQuitFromSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, &previousTerm);
    ::sigaction (SIGINT, &action, &previousInt);

    installed = true;
}

void SystemQuitSignals::remove()
{
    if (! installed)
        return;

    ::sigaction (SIGTERM, &previousTerm, nullptr);
    ::sigaction (SIGINT, &previousInt, nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (quitPipe[0]);
    ::close (quitPipe[0]);
    ::close (quitPipe[1]);
    quitPipe[0] = quitPipe[1] = -1;
    installed = false;
}
} // namespace QorStandalone

#endif
