# Cross toolchain for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, which std::thread needs). Used by tools/build-windows.sh; the Linux
# build does not read it.
#
# KESTRUM_WINDOWS_DEPS names the folder where tools/build-windows.sh installs
# the static libraries that Debian ships no MinGW build of (libpng,
# libjpeg-turbo, GoogleTest). JUCE's own CMake package is a host package and is
# found through JUCE_DIR, so host packages stay visible to find_package.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTRUM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTRUM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRUM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTRUM_MINGW_PREFIX}-windres)

set(KESTRUM_WINDOWS_DEPS "$ENV{KESTRUM_WINDOWS_DEPS}" CACHE PATH "Static Windows libraries built by tools/build-windows.sh")

set(CMAKE_FIND_ROOT_PATH /usr/${KESTRUM_MINGW_PREFIX} ${KESTRUM_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# No MinGW runtime DLLs beside the binaries: libgcc, libstdc++ and winpthread
# are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
