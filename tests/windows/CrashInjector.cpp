// Loads a DLL into the running Kestrum.exe and waits for the program to end.
//
// Usage: KestrumCrashInjector.exe <KestrumCrashProbe.dll>
//
// The window titled "Kestrum" names the process. A thread started in that
// process with CreateRemoteThread calls LoadLibraryW with the DLL's path, which
// the injector has written into the process's memory (kernel32.dll lies at the
// same address in every process, so LoadLibraryW does too). The probe's
// DllMain then arranges the crash (CrashProbe.cpp). Exit status 0 once the
// program has ended, 1 on any failure; every step has a generous deadline.

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace
{
constexpr DWORD windowDeadlineMs = 60000;
constexpr DWORD loadDeadlineMs = 60000;
constexpr DWORD endDeadlineMs = 120000;

int fail (const char* what)
{
    std::fprintf (stderr, "KestrumCrashInjector: %s (error %lu)\n", what, (unsigned long) ::GetLastError());
    return 1;
}

HWND waitForKestrumWindow()
{
    const auto start = ::GetTickCount();

    for (;;)
    {
        if (auto window = ::FindWindowW (nullptr, L"Kestrum"))
            return window;

        if (::GetTickCount() - start > windowDeadlineMs)
            return nullptr;

        ::Sleep (100);
    }
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "Usage: KestrumCrashInjector.exe <KestrumCrashProbe.dll>\n");
        return 1;
    }

    wchar_t probePath[MAX_PATH] {};
    if (::GetFullPathNameW (argv[1], MAX_PATH, probePath, nullptr) == 0)
        return fail ("no full path for the probe");

    const auto window = waitForKestrumWindow();
    if (window == nullptr)
        return fail ("no window titled Kestrum");

    DWORD processId = 0;
    ::GetWindowThreadProcessId (window, &processId);

    const auto process = ::OpenProcess (PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION
                                            | PROCESS_VM_READ | PROCESS_VM_WRITE | SYNCHRONIZE,
                                        FALSE, processId);
    if (process == nullptr)
        return fail ("cannot open the Kestrum process");

    const auto pathBytes = (std::wcslen (probePath) + 1) * sizeof (wchar_t);
    auto* remotePath = ::VirtualAllocEx (process, nullptr, pathBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remotePath == nullptr || ! ::WriteProcessMemory (process, remotePath, probePath, pathBytes, nullptr))
        return fail ("cannot write the probe's path into the process");

    const auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE> (
        reinterpret_cast<void*> (::GetProcAddress (::GetModuleHandleW (L"kernel32.dll"), "LoadLibraryW")));
    const auto loader = ::CreateRemoteThread (process, nullptr, 0, loadLibrary, remotePath, 0, nullptr);
    if (loader == nullptr)
        return fail ("cannot start a thread in the process");

    // The loader thread ends with the probe loaded; the process may already be
    // ending by then.
    const HANDLE loadOrEnd[] = { loader, process };
    if (::WaitForMultipleObjects (2, loadOrEnd, FALSE, loadDeadlineMs) == WAIT_TIMEOUT)
        return fail ("the probe was not loaded in time");

    DWORD loaded = 0;
    if (::WaitForSingleObject (loader, 0) == WAIT_OBJECT_0 && ::GetExitCodeThread (loader, &loaded) && loaded == 0)
        return fail ("LoadLibraryW failed in the process");

    std::printf ("probe loaded into process %lu\n", (unsigned long) processId);

    if (::WaitForSingleObject (process, endDeadlineMs) != WAIT_OBJECT_0)
        return fail ("Kestrum.exe did not end after the crash");

    DWORD exitCode = 0;
    ::GetExitCodeProcess (process, &exitCode);
    std::printf ("Kestrum.exe ended with exit code 0x%08lx\n", (unsigned long) exitCode);
    return 0;
}
