# One CTest test per GoogleTest suite: the suite's tests run in one process.
#
# Starting a test process costs far more than most tests (sanitizer start-up,
# and for tests that draw, loading Mesa's drivers and compiling the engine's
# shaders), so one process per test made the suite's run several times longer
# than its tests. Suites stay separate processes, so they still run in
# parallel and a crash names its suite.
#
# add_test_suites(<target> [PREFIX p] [TIMEOUT s] [ENVIRONMENT k=v...]): the
# suites are listed when CTest starts (like gtest_discover_tests' PRE_TEST
# mode), again whenever the executable is newer than the list.
set(TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesDiscover.cmake)

function(add_test_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # Entries joined with "|": a list would not survive the generated file.
  string(REPLACE ";" "|" environment "${ARG_ENVIRONMENT}")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TS_EXECUTABLE \"$<TARGET_FILE:${target}>\")
set(TS_LIST_FILE \"${list_file}\")
set(TS_PREFIX \"${ARG_PREFIX}\")
set(TS_TIMEOUT \"${ARG_TIMEOUT}\")
set(TS_ENVIRONMENT \"${environment}\")
set(TS_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
if(NOT EXISTS \"\${TS_EXECUTABLE}\")
  add_test(\"${ARG_PREFIX}${target}_NOT_BUILT\" \"${target}_NOT_BUILT\")
elseif(NOT EXISTS \"\${TS_LIST_FILE}\" OR \"\${TS_EXECUTABLE}\" IS_NEWER_THAN \"\${TS_LIST_FILE}\")
  include(\"${TEST_SUITES_SCRIPT}\")
endif()
if(EXISTS \"\${TS_LIST_FILE}\")
  include(\"\${TS_LIST_FILE}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
