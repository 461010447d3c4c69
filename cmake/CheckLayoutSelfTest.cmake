cmake_minimum_required(VERSION 3.22)

# cmake -DCHECK=<CheckLayout.cmake> -DWORK=<scratch folder> -P CheckLayoutSelfTest.cmake
#
# Runs the layout check on a small tree that it writes into the scratch folder: a layer below the
# one-way folder "tree" whose folders include tree/a -> tree/a/inner -> tree/b -> tree/c, and a
# layer below "loose", which is not one-way, whose two folders include each other. The tree must
# pass the check. With one more include, tree/b/B.cpp of tree/a/A.h, it must fail, naming the
# circle's three folders and one include of each of its edges, and neither tree/c (reached from
# the circle, not on it) nor the folders of "loose".

set(root "${WORK}/tree-root")
file(REMOVE_RECURSE "${WORK}")

file(WRITE "${root}/tree/a/A.h" "#pragma once\n\n#include \"tree/a/inner/Inner.h\"\n")
file(WRITE "${root}/tree/a/inner/Inner.h" "#pragma once\n\n#include \"tree/b/B.h\"\n")
file(WRITE "${root}/tree/b/B.h" "#pragma once\n")
file(WRITE "${root}/tree/c/C.h" "#pragma once\n")
file(WRITE "${root}/loose/x/X.h" "#pragma once\n\n#include \"loose/y/Y.h\"\n")
file(WRITE "${root}/loose/y/Y.h" "#pragma once\n\n#include \"loose/x/X.h\"\n")
file(WRITE "${root}/README.md" "<!-- layers -->
| layer | folders | uses | JUCE modules |
|---|---|---|---|
| `planted_tree` | `tree/` | — | — |
| `planted_loose` | `loose/` | — | — |
<!-- /layers -->
")
file(WRITE "${WORK}/manifest.cmake" "set(VENDRIL_LAYERS \"planted_tree;planted_loose\")
set(VENDRIL_LAYER_planted_tree_DIRS \"tree\")
set(VENDRIL_LAYER_planted_loose_DIRS \"loose\")
set(VENDRIL_ONE_WAY_FOLDERS \"tree\")
")

# Runs the check on the tree as it stands; sets result and output.
macro(run_check)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${WORK}/manifest.cmake" "-DSOURCE_DIR=${root}" -P "${CHECK}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
endmacro()

set(errors "")

file(WRITE "${root}/tree/b/B.cpp" "#include \"tree/b/B.h\"\n\n#include \"tree/c/C.h\"\n")
run_check()
if(NOT result EQUAL 0)
    list(APPEND errors "the tree without a circle fails the check:\n${output}")
endif()

file(APPEND "${root}/tree/b/B.cpp" "#include \"tree/a/A.h\"\n")
run_check()
if(result EQUAL 0)
    list(APPEND errors "the check passes the planted circle tree/a -> tree/a/inner -> tree/b -> tree/a")
endif()
foreach(expected
        "circle of includes between the folders tree/a, tree/a/inner, tree/b (one include of each edge):"
        "tree/a -> tree/a/inner: tree/a/A.h includes \"tree/a/inner/Inner.h\""
        "tree/a/inner -> tree/b: tree/a/inner/Inner.h includes \"tree/b/B.h\""
        "tree/b -> tree/a: tree/b/B.cpp includes \"tree/a/A.h\"")
    string(FIND "${output}" "${expected}" position)
    if(position EQUAL -1)
        list(APPEND errors "the report of the planted circle lacks: ${expected}")
    endif()
endforeach()
foreach(unexpected "tree/c" "loose/")
    string(FIND "${output}" "${unexpected}" position)
    if(NOT position EQUAL -1)
        list(APPEND errors "the report of the planted circle names ${unexpected}, which is on no circle below a one-way folder")
    endif()
endforeach()

if(errors)
    foreach(error IN LISTS errors)
        message("${error}")
    endforeach()
    message(FATAL_ERROR "the layout check misses or misreports a planted circle; its report:\n${output}")
endif()
message(STATUS "layout: the check names the planted circle and passes the tree without it")
