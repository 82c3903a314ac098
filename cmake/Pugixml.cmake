# pugixml, the parser for XML from outside the program (core/XmlInputGuard).
# By default Debian's package (libpugixml-dev) is used, linked statically so the
# plug-in carries it. Where no such package exists (a cross build), point
# KESTRUM_PUGIXML_SOURCE_DIR at a pugixml source tree (the folder holding
# src/pugixml.cpp, e.g. Debian's source package) and it is compiled here.
set(KESTRUM_PUGIXML_SOURCE_DIR "" CACHE PATH "pugixml source tree to compile instead of the installed package")

if(KESTRUM_PUGIXML_SOURCE_DIR)
    add_library(kestrum_pugixml STATIC ${KESTRUM_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
    target_include_directories(kestrum_pugixml SYSTEM PUBLIC ${KESTRUM_PUGIXML_SOURCE_DIR}/src)
    set_target_properties(kestrum_pugixml PROPERTIES POSITION_INDEPENDENT_CODE ON)
    set(KESTRUM_PUGIXML_TARGET kestrum_pugixml)
else()
    find_package(pugixml 1.11 CONFIG REQUIRED)
    set(KESTRUM_PUGIXML_TARGET pugixml::static)
endif()

target_link_libraries(Kestrum PRIVATE ${KESTRUM_PUGIXML_TARGET})
