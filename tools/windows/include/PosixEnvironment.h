// Windows build only, put before tests/TestSupport.cpp by tests/host/CMakeLists.txt:
// setenv and unsetenv, which the shared test helpers call and MinGW's C library
// lacks, on top of _putenv_s. The Windows programs do not rely on them for
// anything else (JUCE's folders on Windows come from the shell, not from the
// environment).
#ifndef KESTRUM_WINDOWS_POSIX_ENVIRONMENT_H
#define KESTRUM_WINDOWS_POSIX_ENVIRONMENT_H

#include <stdlib.h>

static inline int setenv (const char* name, const char* value, int overwrite)
{
    if (! overwrite && getenv (name) != NULL)
        return 0;

    return _putenv_s (name, value) == 0 ? 0 : -1;
}

static inline int unsetenv (const char* name)
{
    return _putenv_s (name, "") == 0 ? 0 : -1;
}

#endif
