# The Windows-only parts of the build, used by the cross build of
# tools/build-windows.sh (64-bit Windows, MinGW-w64). The Linux build returns at
# once.
#
# Debian's JUCE takes zlib, libpng and libjpeg from the system instead of its
# bundled copies; on Windows they are static libraries from the MinGW sysroot
# (zlib) and from tools/windows/build-deps.sh (libpng, libjpeg-turbo), linked
# into every JUCE binary made below this point.

if(NOT WIN32)
    return()
endif()

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

link_libraries(PNG::PNG JPEG::JPEG ZLIB::ZLIB)

# JUCE's JPEG loader reads libjpeg's internals header (installed beside the
# library by build-deps.sh) and a `boolean` of its own namespace, which
# tools/windows/include/jpeglib.h supplies.
include_directories(${CMAKE_SOURCE_DIR}/tools/windows/include)

# The VST3 bundle's icon: JUCE marks the bundle folder and its desktop.ini as
# system files with the Windows "attrib" command, which a Linux file system has
# no attribute for; tools/windows/bin/attrib stands in for it (see build-windows.sh).

# Added once the targets exist: the standalone program's manifest (asInvoker,
# common controls version 6), and DbgHelp, a Windows system DLL, which names the
# frames of the crash log's call stack (core/CrashStack_windows.cpp).
function(kestrum_add_windows_parts)
    if(TARGET Kestrum_Standalone)
        target_sources(Kestrum_Standalone PRIVATE ${CMAKE_SOURCE_DIR}/standalone/windows/KestrumManifest.rc)
    endif()
    target_link_libraries(Kestrum PRIVATE dbghelp)
endfunction()

cmake_language(DEFER CALL kestrum_add_windows_parts)
