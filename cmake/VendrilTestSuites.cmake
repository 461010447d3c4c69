# vendril_discover_test_suites(<target> PREFIX <prefix> [CASE_TIMEOUT <seconds>] [CASES_PER_TEST <n>]
#                              [FILTER <filter> | SHARDS <n> SHARD_NAME <name>]
#                              [LAUNCHER <program>] [PROPERTIES <ctest properties>...])
#
# Registers a GoogleTest executable with CTest as one test per GoogleTest suite ("<prefix>.<Suite>"),
# each running every case of its suite in one process. A process per case would start JUCE (and in
# the sanitizer build a Debug + AddressSanitizer runtime) thousands of times. A suite of more than
# VENDRIL_CASES_PER_TEST cases is split into numbered parts ("<prefix>.<Suite>.<i>of<n>", its cases
# dealt in turn) so that two processors share the longest suites too. The output of a test names
# every case it runs, and a failing or crashing case by its full GoogleTest name. CASES_PER_TEST
# sets that limit for one executable (1: a test per case, for cases that mostly wait and may run
# side by side).
#
# The list of cases is read from the executable after each build (cmake/DiscoverTestSuites.cmake);
# CTest reads the list it wrote. CASE_TIMEOUT (seconds) is the limit per case: a test's timeout is
# that times the number of its cases, so that a hanging case still ends its test. FILTER (a
# GoogleTest filter) registers only the cases it selects. SHARDS deals the whole suites in turn into
# that many tests instead ("<prefix>.<name>.<i>of<n>"): for suites whose cases mostly wait (on
# windows and timers), where a process per suite spent more processor time starting (an X server,
# JUCE, the sanitizers' runtime) than running its cases. LAUNCHER, a program, starts each test with
# the test's command as its arguments (tools/with-own-display gives each its own X server).
set(VENDRIL_CASES_PER_TEST 40 CACHE STRING "Most GoogleTest cases one CTest test runs")

function(vendril_discover_test_suites target)
    cmake_parse_arguments(ARG "" "PREFIX;CASE_TIMEOUT;CASES_PER_TEST;FILTER;SHARDS;SHARD_NAME;LAUNCHER" "PROPERTIES" ${ARGN})
    if(NOT ARG_CASE_TIMEOUT)
        set(ARG_CASE_TIMEOUT 300)
    endif()
    if(NOT ARG_CASES_PER_TEST)
        set(ARG_CASES_PER_TEST ${VENDRIL_CASES_PER_TEST})
    endif()
    set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")

    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
            -D "EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "PREFIX=${ARG_PREFIX}"
            -D "CASES_PER_TEST=${ARG_CASES_PER_TEST}"
            -D "CASE_TIMEOUT=${ARG_CASE_TIMEOUT}"
            -D "FILTER=${ARG_FILTER}"
            -D "SHARDS=${ARG_SHARDS}"
            -D "SHARD_NAME=${ARG_SHARD_NAME}"
            -D "LAUNCHER=${ARG_LAUNCHER}"
            -D "TESTS_FILE=${tests_file}"
            -P "${PROJECT_SOURCE_DIR}/cmake/DiscoverTestSuites.cmake"
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        VERBATIM)

    # The further properties, each argument in brackets so that CTest reads it back unchanged.
    set(properties "")
    foreach(argument IN LISTS ARG_PROPERTIES)
        string(APPEND properties " [==[${argument}]==]")
    endforeach()
    set(apply "")
    if(properties)
        set(apply "    set_tests_properties(\${vendril_discovered_tests} PROPERTIES${properties})\n")
    endif()
    file(WRITE "${include_file}"
        "if(EXISTS \"${tests_file}\")\n"
        "    include(\"${tests_file}\")\n"
        "${apply}"
        "else()\n"
        "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
