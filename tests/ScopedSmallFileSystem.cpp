/*
 * Mounts a size-limited tmpfs over the temporary folder and records whether that worked. The
 * destructor detaches it, and leaveFreeBytes fills it with one zeroed file until the requested
 * room is left.
 */
#include "ScopedSmallFileSystem.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace kestrum::test
{
ScopedSmallFileSystem::ScopedSmallFileSystem (int sizeInKilobytes)
{
    const auto options = "size=" + juce::String (sizeInKilobytes) + "k,mode=0700";
    mounted = ::mount ("kestrum-test", temp.getFolder().getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
}

ScopedSmallFileSystem::~ScopedSmallFileSystem()
{
    // MNT_DETACH unmounts even while something inside is still open.
    if (mounted)
        ::umount2 (temp.getFolder().getFullPathName().toRawUTF8(), MNT_DETACH);
}

void ScopedSmallFileSystem::leaveFreeBytes (juce::int64 numBytes) const
{
    struct statvfs info {};

    if (! mounted || ::statvfs (temp.getFolder().getFullPathName().toRawUTF8(), &info) != 0)
        return;

    // The bytes available to unprivileged writers. Example: 200 free blocks of 4096 bytes give
    // 819200.
    const auto freeBytes = (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;

    if (freeBytes <= numBytes)
        return;

    juce::FileOutputStream filler (temp.getFolder().getChildFile ("filler"));
    juce::HeapBlock<char> zeros ((size_t) (freeBytes - numBytes), true);
    filler.write (zeros.get(), (size_t) (freeBytes - numBytes));
    filler.flush();
}
} // namespace kestrum::test
