cmake_minimum_required(VERSION 3.22)

# cmake -DEXECUTABLE=<test executable> -DPREFIX=<prefix> -DCASES_PER_TEST=<n> -DCASE_TIMEOUT=<s>
#       [-DFILTER=<GoogleTest filter> | -DSHARDS=<n> -DSHARD_NAME=<name>] [-DLAUNCHER=<program>]
#       -DTESTS_FILE=<file> -P DiscoverTestSuites.cmake
#
# Lists the cases of a GoogleTest executable and writes the CTest tests that run them, one per suite
# or per part of a suite of more than CASES_PER_TEST cases (see cmake/VendrilTestSuites.cmake), or,
# with SHARDS, the whole suites dealt in turn into that many tests ("<prefix>.<name>.<i>of<n>");
# each started through LAUNCHER when one is given. The file sets vendril_discovered_tests to the
# names of the tests it adds.

set(launcher "")
if(LAUNCHER)
    set(launcher "[==[${LAUNCHER}]==] ")
endif()
set(filter_option "")
if(FILTER)
    set(filter_option "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests ${filter_option}
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# The listing: a suite's name ending in "." at the start of a line, then one case per indented
# line; parameterised suites and cases carry a "# ..." comment after the name.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( *#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(cases_${suite} "")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)( *#.*)?$")
        list(APPEND cases_${suite} "${suite}.${CMAKE_MATCH_1}")
    endif()
endforeach()

set(script "set(vendril_discovered_tests \"\")\n")
set(total 0)

# add_discovered(<name> <GoogleTest filter> <number of cases>)
macro(add_discovered name filter count)
    math(EXPR timeout "${CASE_TIMEOUT} * ${count}")
    string(APPEND script
        "add_test([==[${name}]==] ${launcher}[==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout})\n"
        "list(APPEND vendril_discovered_tests [==[${name}]==])\n")
endmacro()

# deal_into(<part> <GoogleTest pattern> <number of cases>): adds the pattern to the part's filter.
macro(deal_into part pattern count)
    if(filter_${part})
        string(APPEND filter_${part} ":")
    endif()
    string(APPEND filter_${part} "${pattern}")
    math(EXPR count_${part} "${count_${part}} + ${count}")
endmacro()

if(SHARDS)
    if(FILTER)
        message(FATAL_ERROR "SHARDS and FILTER cannot be combined")
    endif()
    list(LENGTH suites suite_count)
    set(shards ${SHARDS})
    if(suite_count LESS shards)
        set(shards ${suite_count})
    endif()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
        set(filter_${shard} "")
        set(count_${shard} 0)
    endforeach()
    set(index 0)
    foreach(suite IN LISTS suites)
        list(LENGTH cases_${suite} count)
        math(EXPR total "${total} + ${count}")
        math(EXPR shard "${index} % ${shards}")
        deal_into(${shard} "${suite}.*" ${count})
        math(EXPR index "${index} + 1")
    endforeach()
    foreach(shard RANGE ${last})
        math(EXPR number "${shard} + 1")
        add_discovered("${PREFIX}.${SHARD_NAME}.${number}of${shards}" "${filter_${shard}}" ${count_${shard}})
    endforeach()
    set(suites "")
endif()

foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    math(EXPR total "${total} + ${count}")
    # The parts are counted by the cases that run: disabled ones go along with the others (a suite
    # whose cases are all disabled runs nothing; GoogleTest reports them as disabled).
    set(enabled ${cases_${suite}})
    list(FILTER enabled EXCLUDE REGEX "\\.DISABLED_")
    list(LENGTH enabled enabled_count)
    math(EXPR parts "(${enabled_count} + ${CASES_PER_TEST} - 1) / ${CASES_PER_TEST}")
    if(parts LESS 1)
        set(parts 1)
    endif()
    if(parts LESS_EQUAL 1 AND NOT FILTER)
        set(names "${PREFIX}.${suite}")
        set(filter_0 "${suite}.*")
        set(count_0 ${count})
    else()
        # The parts (or a filtered suite, as one part) name the cases they run. Parts take the
        # cases in turn, so that neighbouring cases (often of one kind and length) are spread.
        set(names "")
        math(EXPR last "${parts} - 1")
        foreach(part RANGE ${last})
            math(EXPR number "${part} + 1")
            if(parts EQUAL 1)
                list(APPEND names "${PREFIX}.${suite}")
            else()
                list(APPEND names "${PREFIX}.${suite}.${number}of${parts}")
            endif()
            set(filter_${part} "")
            set(count_${part} 0)
        endforeach()
        set(index 0)
        foreach(case IN LISTS cases_${suite})
            math(EXPR part "${index} % ${parts}")
            deal_into(${part} "${case}" 1)
            math(EXPR index "${index} + 1")
        endforeach()
    endif()
    set(part 0)
    foreach(name IN LISTS names)
        add_discovered("${name}" "${filter_${part}}" ${count_${part}})
        math(EXPR part "${part} + 1")
    endforeach()
endforeach()

if(total EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} lists no test case")
endif()
file(WRITE "${TESTS_FILE}" "${script}")
