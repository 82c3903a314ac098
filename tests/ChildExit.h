#pragma once

#include <sys/types.h>

/** Waits for a child process of the test to end, with a deadline, without
    looking at it again and again: a pidfd of the child becomes readable when
    it ends, so a wait returns the moment it does. The pidfd can also be put in
    a poll() beside other descriptors. Linux (5.3 or later) only; one thread. */
class ChildExit
{
public:
    explicit ChildExit (pid_t child);
    ~ChildExit();

    /** Readable (POLLIN) once the child has ended; -1 when no pidfd could be had. */
    int getFd() const noexcept { return fd; }

    /** Waits until the child ends or the deadline passes. When it ended, reaps
        it, gives its wait status and returns true. */
    bool waitFor (int deadlineMilliseconds, int* status = nullptr);

private:
    pid_t pid;
    int fd = -1;

    ChildExit (const ChildExit&) = delete;
    ChildExit& operator= (const ChildExit&) = delete;
};
