#include "SystemFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX: flock on an open file of this object's own. The path is opened
// without following a link, without blocking (a FIFO would otherwise wait for
// a writer) and without becoming a controlling terminal, and what was opened
// is checked through its descriptor. Reading is enough for flock, so a lock
// file that exists can be locked in a folder that has become read-only.
SystemFileLock::~SystemFileLock()
{
    unlock();
}

SystemFileLock::Result SystemFileLock::tryLock (const juce::File& lockFile)
{
    unlock();

    const auto path = lockFile.getFullPathName();
    int fd = -1;

    do
        fd = ::open (path.toRawUTF8(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        return Result::unusable;

    struct stat opened {};

    if (::fstat (fd, &opened) != 0 || ! S_ISREG (opened.st_mode))
    {
        ::close (fd);
        return Result::unusable;
    }

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        const auto error = errno;
        ::close (fd);
        return error == EWOULDBLOCK || error == EINTR ? Result::heldElsewhere : Result::unusable;
    }

    // The path must still name the file that is now locked: one removed or
    // replaced meanwhile locks nothing that the next holder would see.
    struct stat named {};

    if (::lstat (path.toRawUTF8(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
    {
        ::close (fd);
        return Result::heldElsewhere;
    }

    handle = fd;
    return Result::locked;
}

void SystemFileLock::unlock()
{
    if (handle == noHandle)
        return;

    const auto fd = (int) handle;
    handle = noHandle;
    ::flock (fd, LOCK_UN);
    ::close (fd);
}
