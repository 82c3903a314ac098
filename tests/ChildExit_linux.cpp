/*
 * Opens a pidfd for the child when built and closes it when destroyed. waitFor polls that
 * descriptor until it turns readable or the deadline passes, then reaps the child with waitpid.
 */
#include "ChildExit.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

ChildExit::ChildExit (pid_t child)
    : pid (child), fd (child > 0 ? (int) ::syscall (SYS_pidfd_open, child, 0) : -1)
{
}

ChildExit::~ChildExit()
{
    if (fd >= 0)
        ::close (fd);
}

bool ChildExit::waitFor (int deadlineMilliseconds, int* status)
{
    if (fd < 0)
        return false;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (deadlineMilliseconds);

    for (;;)
    {
        // The remaining time is worked out again on each pass, so a retry after EINTR never
        // stretches the deadline; once the time is spent, poll is given zero and only checks.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        pollfd ended { fd, POLLIN, 0 };
        const auto result = ::poll (&ended, 1, (int) (left > 0 ? left : 0));

        if (result > 0)
            break;

        if (result == 0 || errno != EINTR)
            return false;
    }

    int ignored = 0;
    return ::waitpid (pid, status != nullptr ? status : &ignored, 0) == pid;
}
