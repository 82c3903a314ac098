/*
 * Saves the descriptor limit, then finds the lowest free descriptor by opening and closing
 * /dev/null. It sets the soft limit to that number so every further open fails, and the destructor
 * restores the saved limit only if lowering it worked.
 */
#include "ScopedNoFreeFileDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrum::test
{
ScopedNoFreeFileDescriptors::ScopedNoFreeFileDescriptors()
{
    if (::getrlimit (RLIMIT_NOFILE, &previous) != 0)
        return;

    const int lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

    if (lowestFree < 0)
        return;

    ::close (lowestFree);
    auto limited = previous;
    limited.rlim_cur = (rlim_t) lowestFree;
    active = ::setrlimit (RLIMIT_NOFILE, &limited) == 0;
}

ScopedNoFreeFileDescriptors::~ScopedNoFreeFileDescriptors()
{
    if (active)
        ::setrlimit (RLIMIT_NOFILE, &previous);
}
} // namespace kestrum::test
