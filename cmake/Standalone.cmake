# The standalone program (target Kestrum_Standalone, program "Kestrum"): JUCE's
# Standalone format with the application class of standalone/. The factory that
# JUCE's entry point calls is compiled into this target alone.
target_compile_definitions(Kestrum PUBLIC JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_sources(Kestrum_Standalone PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/standalone/entry/KestrumMain.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/standalone/entry/KestrumMain.cpp
    PROPERTIES COMPILE_OPTIONS "${KESTRUM_WARNINGS}")
