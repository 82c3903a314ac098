# The fuzz build (tools/run-fuzzers.sh): with KESTRUM_BUILD_FUZZERS and clang,
# the shared code and everything linking it is built with the address and
# undefined-behaviour sanitizers and libFuzzer's coverage, and the harnesses in
# tests/fuzz are added.
option(KESTRUM_BUILD_FUZZERS "Build the libFuzzer harnesses (clang only)" OFF)

if(KESTRUM_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzzers need clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()

    set(KESTRUM_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(Kestrum PUBLIC ${KESTRUM_SANITIZERS} -fsanitize=fuzzer-no-link)
    target_link_options(Kestrum PUBLIC ${KESTRUM_SANITIZERS})
    add_subdirectory(tests/fuzz)
endif()
