# Platform files among the sources of KESTRUM_SOURCES: a source named
# Name_windows.cpp takes the place of Name.cpp in the Windows build and is left
# out of every other build (core/CrashStack.cpp and core/CrashStack_windows.cpp).

set(kestrum_windows_sources ${KESTRUM_SOURCES})
list(FILTER kestrum_windows_sources INCLUDE REGEX "_windows\\.cpp$")

if(WIN32)
    foreach(windows_source IN LISTS kestrum_windows_sources)
        string(REGEX REPLACE "_windows\\.cpp$" ".cpp" replaced_source "${windows_source}")
        list(REMOVE_ITEM KESTRUM_SOURCES "${replaced_source}")
    endforeach()
elseif(kestrum_windows_sources)
    list(REMOVE_ITEM KESTRUM_SOURCES ${kestrum_windows_sources})
endif()
