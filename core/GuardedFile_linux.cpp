#include "GuardedFile.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX: the path is opened without blocking (opening a FIFO for reading would
// otherwise wait for a writer) and without becoming a controlling terminal, and
// what was opened is checked through its descriptor, so a file swapped between
// the check and the read cannot slip through.
GuardedFile::ReadResult GuardedFile::readPlatformFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
    {
        switch (errno)
        {
            case ENOENT: case ENOTDIR:
                return ReadResult::missing;

            // The system's state, not the file's: it may be whole.
            case EMFILE: case ENFILE: case ENOMEM: case ENOBUFS: case EIO: case EACCES: case EPERM:
            case EAGAIN: case EINTR: case ETXTBSY:
                return ReadResult::unavailable;

            default:
                return ReadResult::unreadable;
        }
    }

    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info {};

    if (::fstat (fd, &info) != 0)
        return ReadResult::unavailable;

    if (! S_ISREG (info.st_mode))
        return ReadResult::notRegularFile;

    if (info.st_size > maxBytes)
        return ReadResult::tooLarge;

    // The file may change while it is read: read until its end, but never more
    // than one byte past the limit, which tells that it grew too large.
    const auto limit = (size_t) maxBytes + 1;
    size_t capacity = (size_t) juce::jmin<juce::int64> ((juce::int64) limit, (juce::int64) info.st_size + 1);
    size_t numRead = 0;
    bytes.setSize (capacity);

    for (;;)
    {
        if (numRead == capacity)
        {
            if (capacity == limit)
                break;

            capacity = juce::jmin (limit, capacity * 2);
            bytes.setSize (capacity);
        }

        const auto result = ::read (fd, static_cast<char*> (bytes.getData()) + numRead, capacity - numRead);

        if (result < 0)
        {
            if (errno == EINTR)
                continue;

            return ReadResult::unavailable;
        }

        if (result == 0)
            break;

        numRead += (size_t) result;
    }

    if (numRead == limit)
        return ReadResult::tooLarge;

    bytes.setSize (numRead);
    return ReadResult::ok;
}

// An exclusive rename where the file system has one; otherwise a hard link,
// which also fails when the target exists, and the old name removed only while
// it still names the same file; otherwise (a folder on a file system without
// either) a plain rename after a look at the target.
bool GuardedFile::renameWithoutReplacing (const juce::File& source, const juce::File& target)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();

   #if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS)
        return false;
   #endif

    if (::linkat (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), 0) == 0)
    {
        struct stat linked {}, original {};

        if (::lstat (to.toRawUTF8(), &linked) == 0 && ::lstat (from.toRawUTF8(), &original) == 0
            && linked.st_dev == original.st_dev && linked.st_ino == original.st_ino)
            ::unlink (from.toRawUTF8());

        return true;
    }

    if (errno == EEXIST)
        return false;

    struct stat existing {};

    if (::lstat (to.toRawUTF8(), &existing) == 0 || errno != ENOENT)
        return false;

    return ::rename (from.toRawUTF8(), to.toRawUTF8()) == 0;
}

#endif
