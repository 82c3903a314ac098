# ThreadSanitizer stress program (run by tools/run-tsan-stress.sh in a build
# folder of its own). With KESTRUM_TSAN on, the shared code (our sources and
# the JUCE modules compiled into it) and everything that links it are built
# with -fsanitize=thread, and KestrumTsanStress drives one processor from an
# audio thread and the message thread at once. Configure such a folder with
# the tests and benchmarks off and build only KestrumTsanStress.
option(KESTRUM_TSAN "Build the shared code with ThreadSanitizer and add the stress program" OFF)

if(KESTRUM_TSAN)
    target_compile_options(Kestrum PUBLIC -fsanitize=thread)
    target_link_options(Kestrum PUBLIC -fsanitize=thread)

    add_executable(KestrumTsanStress
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/stress/ProcessorStress.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/TestSupport.cpp)
    target_link_libraries(KestrumTsanStress PRIVATE Kestrum)
    target_include_directories(KestrumTsanStress PRIVATE
        $<TARGET_PROPERTY:Kestrum,INCLUDE_DIRECTORIES>
        ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_options(KestrumTsanStress PRIVATE ${KESTRUM_WARNINGS})
endif()
