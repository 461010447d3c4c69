# Runs a quality-bench check that must fail, and passes only when it exits with the check-failure
# status (1) and names the expected metric as failing.
#   cmake -DCOMMAND=<bench> -DARGUMENTS=<list> -DEXPECTED_FAILURE=<metric> -P ExpectCheckFailure.cmake
execute_process(COMMAND ${COMMAND} ${ARGUMENTS} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected the check to fail with status 1, got ${status}")
endif()
string(REGEX MATCH "\nFAIL ${EXPECTED_FAILURE} " named "${output}")
if(NOT named)
    message(FATAL_ERROR "the check failed but did not name \"${EXPECTED_FAILURE}\" as failing")
endif()
