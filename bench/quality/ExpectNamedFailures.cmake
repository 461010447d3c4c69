# Runs a quality-bench check that must fail, and passes only when it exits with the check-failure
# status (1) and names every expected metric as failing. A test of a known fault: once one of the
# faults is mended, its metric passes and the test fails, until the metric is taken off its list.
#   cmake -DCOMMAND=<bench> -DARGUMENTS=<list> -DEXPECTED_FAILURES=<metric,metric,...> -P ExpectNamedFailures.cmake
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
