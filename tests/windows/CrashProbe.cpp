// Loaded into the running Kestrum.exe by KestrumCrashInjector.exe: makes the
// program's main thread raise an unhandled exception in the middle of its own
// message loop.
//
// On loading, the probe replaces the window procedure of the process's window
// titled "Kestrum" with kestrumCrashProbeWindowProc and posts a message to the
// window. The main thread's message loop (code of Kestrum.exe) dispatches the
// message through user32 into that procedure, whose write through a null
// pointer raises an access violation that nothing handles. The stack of the
// faulting thread thus runs from the probe through user32 into Kestrum.exe.
// The procedure is exported and described in the probe's debug information,
// so that DbgHelp can name the innermost frame (tests/windows/CMakeLists.txt).

#include <windows.h>

namespace
{
// Read at run time, so the compiler cannot see the null pointer and the store
// really happens.
int* volatile nowhere = nullptr;
} // namespace

extern "C" __declspec (dllexport) LRESULT CALLBACK kestrumCrashProbeWindowProc (HWND, UINT, WPARAM, LPARAM)
{
    *nowhere = 1;
    return 0;
}

// FindWindowW and SetWindowLongPtrW send no message to the window's thread, so
// they are safe while the loader holds its lock.
BOOL WINAPI DllMain (HINSTANCE, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;

    const auto window = ::FindWindowW (nullptr, L"Kestrum");
    DWORD processId = 0;

    if (window == nullptr || ::GetWindowThreadProcessId (window, &processId) == 0 || processId != ::GetCurrentProcessId())
        return FALSE;

    if (::SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&kestrumCrashProbeWindowProc)) == 0)
        return FALSE;

    return ::PostMessageW (window, WM_NULL, 0, 0);
}
