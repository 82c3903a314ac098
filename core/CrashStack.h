#pragma once

#include <juce_core/juce_core.h>

/** The call stack that the crash log shows: one line per frame, innermost first,
    at most 128 frames, lines separated by juce::newLine (JUCE's text also ends
    with one, which the crash log trims). Called by the crash handler on the
    thread that crashed, with the platform data that JUCE's crash handler
    received; touches no state of the instrument.

    The text is JUCE's own backtrace where JUCE has one (Linux: backtrace_symbols).
    JUCE's backtrace is missing from a MinGW build, so the Windows build walks the
    stack itself (CrashStack_windows.cpp, chosen by cmake/PlatformSources.cmake):
    from the context of the exception that JUCE's unhandled-exception filter
    passes (EXCEPTION_POINTERS*), or from the caller when that is null. Its lines
    read "index: module: symbol + 0xoffset" where DbgHelp knows a symbol (as JUCE
    writes them on Windows), "index: module + 0xoffset" (from the module's base)
    where it does not, and "index: 0xaddress" outside every module. */
juce::String describeCrashStack (void* platformData);
