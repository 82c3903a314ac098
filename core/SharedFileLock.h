#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A lock on a lock file that serialises work on files shared by several
    threads, instances and processes: one holder at a time among every thread
    and every object in this process that names the same lock file and,
    through the operating system's lock on that file (SystemFileLock), every
    other process. Re-entrant: the thread that holds it may enter again, and
    leaves as often as it entered.

    Objects naming one lock file share one state in the process (a registry
    keyed by the file's full path), so a second instance in the same process
    waits for the first on an event; another process is waited for by trying
    the file's lock again every few milliseconds. Entering waits at most the
    time it is given, and fails at once when no lock can be had at that path
    (the file cannot be made or opened, or is not a regular file). A process
    that dies while it holds the lock blocks nobody: the system drops its lock.

    The lock file is created when first needed and never removed.

    Entering may wait and touches the disk: message-thread and worker code
    only, never the audio thread. */
class SharedFileLock
{
public:
    explicit SharedFileLock (const juce::File& lockFile);
    ~SharedFileLock();

    /** Takes the lock, waiting at most this long for another holder; true
        when held (then exit() once for it), false when the time ran out or
        no lock can be had at that path. */
    bool enter (int timeoutMilliseconds);

    /** Gives up one enter() of the calling thread; the lock is free when the
        last one is given up. */
    void exit();

    const juce::File& getLockFile() const noexcept { return lockFile; }

    /** Enters in its constructor and exits in its destructor when it got the lock. */
    class ScopedHold
    {
    public:
        ScopedHold (SharedFileLock& lockToHold, int timeoutMilliseconds)
            : lock (lockToHold), held (lockToHold.enter (timeoutMilliseconds)) {}

        ~ScopedHold()
        {
            if (held)
                lock.exit();
        }

        bool isHeld() const noexcept { return held; }

    private:
        SharedFileLock& lock;
        const bool held;

        JUCE_DECLARE_NON_COPYABLE (ScopedHold)
    };

private:
    struct State;

    static std::shared_ptr<State> stateFor (const juce::File& lockFile);

    const juce::File lockFile;
    const std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (SharedFileLock)
};
