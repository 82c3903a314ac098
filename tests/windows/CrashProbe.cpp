// Loaded into the running Kestrum.exe by KestrumCrashInjector.exe: makes the
// program's main thread raise an unhandled exception in the middle of its own
// message loop.
//
// On loading, the probe puts kestrumCrashProbeWindowProc in front of the window
// procedure of the process's window titled "Kestrum" and posts a message of its
// own to the window. The main thread's message loop (code of Kestrum.exe)
// dispatches that message through user32's DispatchMessageW into the probe's
// procedure, whose write through a null pointer raises an access violation
// that nothing handles; every other message goes on to the program's own
// procedure. The stack of the faulting thread thus runs from the probe through
// user32 into Kestrum.exe. The procedure is exported and described in the
// probe's debug information, so that DbgHelp can name the innermost frame
// (tests/windows/CMakeLists.txt).

#include <windows.h>

#include <atomic>

namespace
{
constexpr UINT crashMessage = WM_APP + 0x4b;

std::atomic<WNDPROC> programWindowProc { nullptr };

// Read at run time, so the compiler cannot see the null pointer and the store
// really happens.
int* volatile nowhere = nullptr;
} // namespace

extern "C" __declspec (dllexport) LRESULT CALLBACK kestrumCrashProbeWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == crashMessage)
        *nowhere = 1;

    return ::CallWindowProcW (programWindowProc.load(), window, message, wParam, lParam);
}

// FindWindowW, GetWindowLongPtrW and SetWindowLongPtrW send no message to the
// window's thread, so they are safe while the loader holds its lock.
BOOL WINAPI DllMain (HINSTANCE, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;

    const auto window = ::FindWindowW (nullptr, L"Kestrum");
    DWORD processId = 0;

    if (window == nullptr || ::GetWindowThreadProcessId (window, &processId) == 0 || processId != ::GetCurrentProcessId())
        return FALSE;

    programWindowProc = reinterpret_cast<WNDPROC> (::GetWindowLongPtrW (window, GWLP_WNDPROC));

    if (programWindowProc.load() == nullptr
        || ::SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&kestrumCrashProbeWindowProc)) == 0)
        return FALSE;

    return ::PostMessageW (window, crashMessage, 0, 0);
}
