# Link-time optimisation of the Release build, for every binary that links the
# shared code. JUCE's juce_recommended_lto_flags gives GCC a plain -flto, with
# which GCC compiles the partitions of the final step one after another (minutes
# per binary, far longer on a busy machine). Here the objects get -flto and the
# links -flto=auto, which compiles the partitions in parallel on every core the
# build may use (GCC would take make's job slots instead, but make hands them
# only to recursive make commands, which CMake's link step is not). Other
# compilers take JUCE's flags; the MinGW cross build goes without, as in JUCE's.
add_library(kestrum_lto_flags INTERFACE)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT MINGW)
    target_compile_options(kestrum_lto_flags INTERFACE $<$<CONFIG:Release>:-flto>)
    target_link_options(kestrum_lto_flags INTERFACE $<$<CONFIG:Release>:-flto=auto>)
else()
    target_link_libraries(kestrum_lto_flags INTERFACE juce::juce_recommended_lto_flags)
endif()
