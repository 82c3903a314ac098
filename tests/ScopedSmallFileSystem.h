#pragma once

#include "TestSupport.h"

namespace kestrum::test
{
/** A small file system (tmpfs of the given size) mounted on a fresh temporary
    folder for its lifetime, to show what a full disk does to a save. Mounting
    needs root; isMounted() tells whether it worked (tests skip when not). */
class ScopedSmallFileSystem
{
public:
    explicit ScopedSmallFileSystem (int sizeInKilobytes);
    ~ScopedSmallFileSystem();

    bool isMounted() const noexcept { return mounted; }
    const juce::File& getFolder() const noexcept { return temp.getFolder(); }

    /** Fills the file system with a file of its own ("filler") until at most
        this many bytes are free. */
    void leaveFreeBytes (juce::int64 numBytes) const;

private:
    TemporaryFolder temp;
    bool mounted = false;
};
} // namespace kestrum::test
