# Warnings for the project's own code.
add_library(vendril_warnings INTERFACE)
add_library(Vendril::warnings ALIAS vendril_warnings)
target_compile_options(vendril_warnings INTERFACE
    -Wall -Wextra -Wshadow -Werror=implicit-fallthrough -Werror=return-type)

# vendril_share_precompiled_headers(<target> <group> <headers>...)
# Precompiles the headers once for every target of the group: the first target of a group builds
# them, the others reuse its precompiled header (REUSE_FROM). The targets of a group must compile
# with the same flags and defines, or GCC would find the shared header invalid (-Winvalid-pch makes
# that a warning) and parse the headers itself.
function(vendril_share_precompiled_headers target group)
    get_property(owner GLOBAL PROPERTY ${group})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        set_property(GLOBAL PROPERTY ${group} ${target})
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
    target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# vendril_add_layer(<name> DIRS <folders>...
#                   [PUBLIC <layers>...] [PRIVATE <layers>...]
#                   [JUCE <modules>...] [PRIVATE_JUCE <modules>...]
#                   [LIBRARIES <libraries>...])
#
# One static library of the source tree from every .cpp/.c/.h below its folders (given from the
# project root; folders of two layers never nest). Headers are included by their path from the
# project root ("framework/lib/parameters/AbstractParameter.h").
#
# The declared edges are the architecture: PUBLIC layers and JUCE modules are those the layer's
# headers include, PRIVATE ones those only its sources include. A layer that declares no JUCE module
# builds without JUCE. The CTest label "layout" (cmake/CheckLayout.cmake) reads every include of
# every layer and fails on an include that crosses an undeclared edge, on an edge that no include
# uses, and on a layer that depends on one declared after it (layers are declared lowest first).
function(vendril_add_layer name)
    cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC;PRIVATE;JUCE;PRIVATE_JUCE;LIBRARIES" ${ARGN})
    if(NOT ARG_DIRS)
        message(FATAL_ERROR "vendril_add_layer(${name}): DIRS missing")
    endif()

    set(sources "")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c" "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        list(APPEND sources ${found})
    endforeach()
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.(cpp|c)$")

    set(public_links ${ARG_PUBLIC} ${ARG_LIBRARIES})
    set(private_links ${ARG_PRIVATE})
    if(ARG_JUCE)
        list(APPEND public_links vendril_juce_headers)
    elseif(ARG_PRIVATE_JUCE)
        list(APPEND private_links vendril_juce_headers)
    endif()

    if(compiled)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} PUBLIC ${public_links} PRIVATE ${private_links} vendril_warnings)
        # JUCE's headers are most of what a source of a JUCE layer compiles: they are parsed once
        # for all the JUCE layers (which compile with the same flags), not once per source.
        if(ARG_JUCE OR ARG_PRIVATE_JUCE)
            vendril_share_precompiled_headers(${name} VENDRIL_LAYER_PCH ${VENDRIL_JUCE_MODULE_HEADERS})
            set_target_properties(${name} PROPERTIES UNITY_BUILD ${VENDRIL_UNITY_BUILD}
                UNITY_BUILD_BATCH_SIZE ${VENDRIL_JUCE_UNITY_BATCH_SIZE})
        endif()
    else()
        # A layer that has no sources yet is a header-only interface.
        add_library(${name} INTERFACE ${sources})
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${public_links})
    endif()
    if(ARG_JUCE OR ARG_PRIVATE_JUCE)
        # Executables that take JUCE from vendril_juce_modules (tests, benchmarks, tools) set the
        # property VENDRIL_LINKS_JUCE_MODULES; the static JUCE library must follow every layer that
        # uses JUCE on their link line.
        target_link_libraries(${name} INTERFACE
            "$<$<BOOL:$<TARGET_PROPERTY:VENDRIL_LINKS_JUCE_MODULES>>:vendril_juce_modules>")
    endif()
    add_library(Vendril::${name} ALIAS ${name})

    set_property(GLOBAL APPEND PROPERTY VENDRIL_LAYERS ${name})
    foreach(field DIRS PUBLIC PRIVATE JUCE PRIVATE_JUCE)
        set_property(GLOBAL PROPERTY VENDRIL_LAYER_${name}_${field} "${ARG_${field}}")
    endforeach()
endfunction()

# vendril_add_layout_checks([ONE_WAY_FOLDERS <folders>...])
#
# Writes every layer's declared edges and the one-way folders to <build>/layout-manifest.cmake and
# registers the layout checks with CTest: the includes (CheckLayout.cmake: the declared edges, and
# no circle of includes between the folders below a one-way folder), the check's own test on a
# planted circle (CheckLayoutSelfTest.cmake) and the format of the project's own sources
# (CheckFormat.cmake). Called once, after every layer has been added.
function(vendril_add_layout_checks)
    cmake_parse_arguments(ARG "" "" "ONE_WAY_FOLDERS" ${ARGN})
    get_property(layers GLOBAL PROPERTY VENDRIL_LAYERS)
    set(manifest "set(VENDRIL_LAYERS \"${layers}\")\n")
    foreach(layer IN LISTS layers)
        foreach(field DIRS PUBLIC PRIVATE JUCE PRIVATE_JUCE)
            get_property(value GLOBAL PROPERTY VENDRIL_LAYER_${layer}_${field})
            string(APPEND manifest "set(VENDRIL_LAYER_${layer}_${field} \"${value}\")\n")
        endforeach()
    endforeach()
    string(APPEND manifest "set(VENDRIL_ONE_WAY_FOLDERS \"${ARG_ONE_WAY_FOLDERS}\")\n")
    set(manifest_file "${PROJECT_BINARY_DIR}/layout-manifest.cmake")
    file(WRITE "${manifest_file}" "${manifest}")

    add_test(NAME layout.includes
        COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayout.cmake")
    set_tests_properties(layout.includes PROPERTIES LABELS layout)
    add_test(NAME layout.includesCatchPlantedCircle
        COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckLayout.cmake
            -DWORK=${PROJECT_BINARY_DIR}/layout-planted-circle -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayoutSelfTest.cmake")
    set_tests_properties(layout.includesCatchPlantedCircle PROPERTIES LABELS layout)

    find_program(CLANG_FORMAT_PROGRAM clang-format REQUIRED)
    add_test(NAME layout.format
        COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${CLANG_FORMAT_PROGRAM} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake")
    set_tests_properties(layout.format PROPERTIES LABELS layout)
endfunction()
