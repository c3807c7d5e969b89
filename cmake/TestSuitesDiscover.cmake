# Run by CTest (see TestSuites.cmake): lists the suites of TS_EXECUTABLE and
# writes one add_test per suite that has an enabled test to TS_LIST_FILE.
execute_process(
  COMMAND "${TS_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TS_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  string(REPLACE "\"" "'" errors "${errors}")
  file(WRITE "${TS_LIST_FILE}"
       "add_test(\"${TS_PREFIX}LISTING_FAILED\" \"${TS_EXECUTABLE}\" --gtest_list_tests)\n")
  message(WARNING "cannot list the tests of ${TS_EXECUTABLE}: ${result}\n${errors}")
  return()
endif()

# Lines: "Suite." (parameterised: "Prefix/Suite.", typed: "Suite/0.  # TypeParam = ...")
# then "  Test" (parameterised: "  Test/0  # GetParam() = ...").
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" stripped)
  if(stripped STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^ ")
    if(NOT suite STREQUAL "" AND NOT stripped MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  else()
    string(REGEX REPLACE "\\.$" "" suite "${stripped}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(out "")
foreach(suite IN LISTS suites)
  set(name "${TS_PREFIX}${suite}")
  string(APPEND out "add_test(\"${name}\" \"${TS_EXECUTABLE}\" \"--gtest_filter=${suite}.*\")\n")
  string(APPEND out "set_tests_properties(\"${name}\" PROPERTIES TIMEOUT ${TS_TIMEOUT}"
                    " WORKING_DIRECTORY \"${TS_WORKING_DIRECTORY}\"")
  if(NOT TS_ENVIRONMENT STREQUAL "")
    string(REPLACE "|" ";" environment "${TS_ENVIRONMENT}")
    string(APPEND out " ENVIRONMENT \"${environment}\"")
  endif()
  string(APPEND out ")\n")
endforeach()
file(WRITE "${TS_LIST_FILE}" "${out}")
