#pragma once

// The resident memory of a process and its peak (Linux: VmRSS and VmHWM in
// /proc/<pid>/status). The peak of this process can be reset between the cases
// of a test, so each case shows its own.

#include <juce_core/juce_core.h>

#include <fstream>
#include <malloc.h>

namespace kestrum::test
{
/** A field of /proc/<pid>/status in bytes; -1 when it cannot be read. */
inline juce::int64 processStatusBytes (const juce::String& pid, const char* field)
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/" + pid + "/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith (juce::String (field) + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;

    return -1;
}

/** The peak resident memory of a process (of this one when none is named). */
inline juce::int64 peakMemoryBytes (const juce::String& pid = "self")
{
    return processStatusBytes (pid, "VmHWM");
}

inline juce::int64 residentMemoryBytes (const juce::String& pid = "self")
{
    return processStatusBytes (pid, "VmRSS");
}

/** Lowers this process's peak to its present resident memory, after giving
    the memory freed so far back to the system (memory the allocator keeps would
    otherwise be reused unseen); false when the system does not allow it. */
inline bool resetPeakMemory()
{
    malloc_trim (0);
    std::ofstream clearRefs ("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.close();
    return ! clearRefs.fail() && peakMemoryBytes() <= residentMemoryBytes() + (1 << 20);
}
} // namespace kestrum::test
