#include "CrashStack.h"

#include <windows.h>
#include <dbghelp.h>

// A MinGW build has no PDB files and JUCE's backtrace is not compiled for it:
// the stack is walked with DbgHelp's StackWalk64, which follows the unwind
// tables that every 64-bit Windows module carries and reads the stack through
// ReadProcessMemory, so a damaged stack ends the walk instead of faulting again
// inside the crash handler. DbgHelp names what it can (the exports of the
// system's DLLs, and more where a module brings debug information); every other
// frame is named by its module and its offset from the module's base, which
// the linker's map or addr2line turn into a function.
//
// Nothing here calls into JUCE beyond juce::String, so no JUCE assertion can
// fire inside the crash handler.

namespace
{
constexpr int maxFrames = 128;

juce::String hex (DWORD64 value)
{
    return "0x" + juce::String::toHexString ((juce::int64) value);
}

// The file name of the module, without its folder ("Kestrum.exe").
juce::String fileNameOf (HMODULE module)
{
    WCHAR path[MAX_PATH] {};
    const auto length = ::GetModuleFileNameW (module, path, MAX_PATH);

    if (length == 0 || length >= MAX_PATH)
        return "?";

    const WCHAR* name = path;

    for (const WCHAR* c = path; *c != 0; ++c)
        if (*c == L'\\' || *c == L'/')
            name = c + 1;

    return juce::String (name);
}

// One frame's line. A caller's frame holds a return address, which may already
// lie past the end of the calling function: its module and symbol are looked up
// one byte earlier.
juce::String describeFrame (HANDLE process, bool symbolsLoaded, int index, DWORD64 address, bool isReturnAddress)
{
    const auto lookupAddress = isReturnAddress ? address - 1 : address;
    juce::String line;
    line << index << ": ";

    HMODULE module = nullptr;

    if (! ::GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR> (lookupAddress),
                                &module)
        || module == nullptr)
    {
        return line << hex (address);
    }

    line << fileNameOf (module);

    if (symbolsLoaded)
    {
        alignas (SYMBOL_INFOW) char storage[sizeof (SYMBOL_INFOW) + 256 * sizeof (WCHAR)] {};
        auto* symbol = reinterpret_cast<SYMBOL_INFOW*> (storage);
        symbol->SizeOfStruct = sizeof (SYMBOL_INFOW);
        symbol->MaxNameLen = 256;
        DWORD64 displacement = 0;

        if (::SymFromAddrW (process, lookupAddress, &displacement, symbol)
            && symbol->NameLen > 0
            && symbol->Address <= address)
        {
            const auto nameLength = juce::jmin ((size_t) symbol->NameLen, (size_t) symbol->MaxNameLen);
            return line << ": " << juce::String (symbol->Name, nameLength) << " + " << hex (address - symbol->Address);
        }
    }

    return line << " + " << hex (address - reinterpret_cast<DWORD64> (module));
}
} // namespace

juce::String describeCrashStack (void* platformData)
{
    CONTEXT context {};
    const auto* exception = static_cast<const EXCEPTION_POINTERS*> (platformData);

    if (exception != nullptr && exception->ContextRecord != nullptr)
        context = *exception->ContextRecord;
    else
        ::RtlCaptureContext (&context);

    const auto process = ::GetCurrentProcess();
    const auto thread = ::GetCurrentThread();

    ::SymSetOptions (::SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    const bool symbolsLoaded = ::SymInitializeW (process, nullptr, TRUE) != FALSE;

    STACKFRAME64 frame {};
    frame.AddrPC.Offset = context.Rip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context.Rbp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context.Rsp;
    frame.AddrStack.Mode = AddrModeFlat;

    juce::StringArray lines;
    DWORD64 previousStack = 0;

    while (lines.size() < maxFrames
           && ::StackWalk64 (IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, &context,
                             nullptr, ::SymFunctionTableAccess64, ::SymGetModuleBase64, nullptr))
    {
        const auto address = frame.AddrPC.Offset;

        // Each caller's frame lies above its callee's; anything else is a
        // damaged stack.
        if (address == 0 || (! lines.isEmpty() && frame.AddrStack.Offset <= previousStack))
            break;

        lines.add (describeFrame (process, symbolsLoaded, lines.size(), address, ! lines.isEmpty()));
        previousStack = frame.AddrStack.Offset;
    }

    // Not even the first frame could be walked: the place of the crash at least.
    if (lines.isEmpty())
        lines.add (describeFrame (process, symbolsLoaded, 0, context.Rip, false));

    if (symbolsLoaded)
        ::SymCleanup (process);

    return lines.joinIntoString (juce::newLine);
}
