#pragma once

#include <sys/resource.h>

namespace kestrum::test
{
/** While it lives, this process can open no more files: its descriptor limit is
    lowered to the lowest free descriptor, so every open fails with EMFILE, as in
    a host that has run out of descriptors. Files already open stay usable. Keep
    its life short: every thread of the process is limited. */
class ScopedNoFreeFileDescriptors
{
public:
    ScopedNoFreeFileDescriptors();
    ~ScopedNoFreeFileDescriptors();

    /** Whether the limit took effect (tests skip when not). */
    bool isActive() const noexcept { return active; }

private:
    rlimit previous {};
    bool active = false;
};
} // namespace kestrum::test
