# Warnings for the project's own code.
add_library(vendril_warnings INTERFACE)
add_library(Vendril::warnings ALIAS vendril_warnings)
target_compile_options(vendril_warnings INTERFACE
    -Wall -Wextra -Werror=implicit-fallthrough -Werror=return-type)

# vendril_add_layer(<name> DIR <folder> [DEPENDS <targets>...] [LIBRARIES <libs>...])
# One static library per layer of the source tree. Sources are every .cpp/.c below the folder;
# headers are included by their path from the project root ("framework/lib/Foo.h").
function(vendril_add_layer name)
    cmake_parse_arguments(ARG "" "DIR" "DEPENDS;LIBRARIES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.c" "${ARG_DIR}/*.h")
    list(FILTER sources EXCLUDE REGEX "/CMakeFiles/")
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.(cpp|c)$")
    if(compiled)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name}
            PUBLIC vendril_juce_headers ${ARG_DEPENDS} ${ARG_LIBRARIES}
            PRIVATE vendril_warnings)
    else()
        # A layer that has no sources yet is a header-only interface.
        add_library(${name} INTERFACE ${sources})
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE vendril_juce_headers ${ARG_DEPENDS} ${ARG_LIBRARIES})
    endif()
    # Executables that take JUCE from vendril_juce_modules (tests, benchmarks) set the property
    # VENDRIL_LINKS_JUCE_MODULES; the static JUCE library must follow every layer on their link line.
    target_link_libraries(${name} INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:VENDRIL_LINKS_JUCE_MODULES>>:vendril_juce_modules>")
    add_library(Vendril::${name} ALIAS ${name})
endfunction()
