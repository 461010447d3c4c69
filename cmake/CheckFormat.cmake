cmake_minimum_required(VERSION 3.22)

# cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<project root> -P CheckFormat.cmake
#
# Fails when a C or C++ file of the project's own is not formatted as .clang-format says, and names
# each such file. Fix with: clang-format -i <file>.

set(folders framework dsp library player gui plugin resources tests bench tools)
set(files "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
    list(APPEND files ${found})
endforeach()

# One clang-format for all files: started once per file, it took minutes. With --Werror it names
# every file that differs, once per difference.
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE report)
set(unformatted "")
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" differences "${report}")
    foreach(difference IN LISTS differences)
        string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*$" "" file "${difference}")
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
        list(APPEND unformatted "${relative}")
    endforeach()
    list(REMOVE_DUPLICATES unformatted)
    if(NOT unformatted)
        message(FATAL_ERROR "clang-format failed (${result}):\n${report}")
    endif()
endif()

list(LENGTH files count)
if(unformatted)
    list(LENGTH unformatted bad)
    string(REPLACE ";" "\n  " listing "${unformatted}")
    message(FATAL_ERROR "${bad} of ${count} files are not formatted (clang-format -i <file>):\n  ${listing}")
endif()
message(STATUS "format: ${count} files as .clang-format says")
