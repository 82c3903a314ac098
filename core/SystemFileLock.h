#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The operating system's exclusive lock on one file, taken through a handle
    of its own and held until unlock() or the object's end. The system drops it
    when the process ends, however it ends (also on SIGKILL or a crash), so a
    dead holder blocks nobody.

    Two objects exclude each other whether they live in one process or in two:
    POSIX locks the object's own open file with flock (fcntl's record locks
    belong to the process instead: a second holder in the same process would
    get them too, and closing either handle would drop both); Windows locks the
    object's own handle with LockFileEx (SystemFileLock_windows.cpp, chosen by
    cmake/PlatformSources.cmake).

    The file is created (empty) when missing and never removed: a lock file that
    is removed while someone holds it would let the next holder lock another
    file. A path that holds something other than a regular file (a folder, a
    FIFO, a device, a link) is never opened for locking.

    tryLock never waits. Not thread-safe: one owner (SharedFileLock) uses it
    from the thread that holds it. Touches the disk, so never on the audio
    thread. */
class SystemFileLock
{
public:
    enum class Result
    {
        locked,        ///< this object holds the lock now
        heldElsewhere, ///< another handle holds it (or the file changed under us): try again later
        unusable       ///< no lock can be had here: the file cannot be made or opened, or is not a regular file
    };

    SystemFileLock() = default;
    ~SystemFileLock();

    /** Opens (creating it when missing) and locks the file, without waiting. */
    Result tryLock (const juce::File& lockFile);

    /** Releases the lock and closes the handle; nothing when none is held. */
    void unlock();

    bool isLocked() const noexcept { return handle != noHandle; }

private:
    /** A POSIX file descriptor or a Windows HANDLE; -1 is neither. */
    static constexpr std::intptr_t noHandle = -1;
    std::intptr_t handle = noHandle;

    JUCE_DECLARE_NON_COPYABLE (SystemFileLock)
};
