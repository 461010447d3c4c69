# Runs a quality-bench check that must fail, and passes only when it exits with the check-failure
# status (1) and names every expected metric as failing. A test of a known fault: once one of the
# faults is mended, its metric passes and the test fails, until the metric is taken off its list.
# With -DEXACT=ON it also fails when the check names a metric not on the list: a new fault.
#   cmake -DCOMMAND=<bench> -DARGUMENTS=<list> -DEXPECTED_FAILURES=<metric,metric,...> [-DEXACT=ON] -P ExpectNamedFailures.cmake
execute_process(COMMAND ${COMMAND} ${ARGUMENTS} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected the check to fail with status 1, got ${status}")
endif()
string(REPLACE "," ";" metrics "${EXPECTED_FAILURES}")
foreach(metric ${metrics})
    string(REGEX MATCH "\nFAIL ${metric} " named "${output}")
    if(NOT named)
        message(FATAL_ERROR "the check failed but did not name \"${metric}\" as failing: mended? Take it off the test's list")
    endif()
endforeach()
if(EXACT)
    string(REGEX MATCHALL "\nFAIL [a-z-]+ " failing "${output}")
    foreach(line ${failing})
        string(REGEX REPLACE "\nFAIL ([a-z-]+) " "\\1" metric "${line}")
        list(FIND metrics "${metric}" listed)
        if(listed EQUAL -1)
            message(FATAL_ERROR "the check failed on \"${metric}\", which is not on the test's list: a new fault")
        endif()
    endforeach()
endif()
