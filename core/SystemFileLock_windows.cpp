#include "SystemFileLock.h"

#include <windows.h>

// Windows: LockFileEx on a handle of this object's own. The handle lets
// others read and write the file but not delete or rename it, so the file
// that is locked stays the one the path names while the lock is held. A path
// that names a folder cannot be opened this way; one that names a device or a
// pipe is refused by its file type.
SystemFileLock::~SystemFileLock()
{
    unlock();
}

SystemFileLock::Result SystemFileLock::tryLock (const juce::File& lockFile)
{
    unlock();

    const auto file = ::CreateFileW (lockFile.getFullPathName().toWideCharPointer(),
                                     GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr,
                                     OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL,
                                     nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? Result::heldElsewhere : Result::unusable;

    if (::GetFileType (file) != FILE_TYPE_DISK)
    {
        ::CloseHandle (file);
        return Result::unusable;
    }

    OVERLAPPED position {};

    if (! ::LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position))
    {
        const auto error = ::GetLastError();
        ::CloseHandle (file);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Result::heldElsewhere : Result::unusable;
    }

    handle = reinterpret_cast<std::intptr_t> (file);
    return Result::locked;
}

void SystemFileLock::unlock()
{
    if (handle == noHandle)
        return;

    const auto file = reinterpret_cast<HANDLE> (handle);
    handle = noHandle;

    OVERLAPPED position {};
    ::UnlockFileEx (file, 0, 1, 0, &position);
    ::CloseHandle (file);
}
