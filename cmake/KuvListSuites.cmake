# Script run after a test executable is linked (cmake -P): lists its tests
# and writes the CTest file that registers one test per suite, or one per
# test for the suites named in FRESH_SUITES.
#
# Inputs: TARGET, EXECUTABLE, EMULATOR (may be empty), WORKING_DIRECTORY,
# LABEL, ENVIRONMENT (may be empty), FRESH_SUITES (comma-separated), OUTPUT.

cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" FRESH_SUITES "${FRESH_SUITES}")

set(command ${EMULATOR} ${EXECUTABLE})
execute_process(
  COMMAND ${command} --gtest_list_tests --gtest_also_run_disabled_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET}: listing its tests failed (${result}):\n${listing}")
endif()

# A suite line is "Suite." (a typed or value-parameterised one may carry a
# "  # TypeParam = ..." comment); a test line is indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_of_${suite} "")
  elseif(line MATCHES "^  ([^ ]+)" AND suite)
    list(APPEND tests_of_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

function(bracket out text)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

set(command_text "")
foreach(part IN LISTS command)
  bracket(quoted "${part}")
  string(APPEND command_text " ${quoted}")
endforeach()
set(environment_text "")
if(ENVIRONMENT)
  bracket(quoted "${ENVIRONMENT}")
  set(environment_text " ENVIRONMENT ${quoted}")
endif()
bracket(directory "${WORKING_DIRECTORY}")

set(content "")
# A suite runs its tests one after another in one process: allow each test
# the minute a single test gets, on top of the common limit.
function(register name filter test_count)
  bracket(quoted_name "${name}")
  bracket(quoted_filter "--gtest_filter=${filter}")
  math(EXPR timeout "300 + 60 * ${test_count}")
  string(APPEND content
    "add_test(${quoted_name}${command_text} ${quoted_filter} --gtest_also_run_disabled_tests)\n"
    "set_tests_properties(${quoted_name} PROPERTIES WORKING_DIRECTORY ${directory}"
    " LABELS ${LABEL} TIMEOUT ${timeout}${environment_text})\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()

foreach(suite IN LISTS suites)
  list(LENGTH tests_of_${suite} count)
  if(suite IN_LIST FRESH_SUITES)
    foreach(test IN LISTS tests_of_${suite})
      register("${TARGET}.${suite}.${test}" "${suite}.${test}" 1)
    endforeach()
  else()
    register("${TARGET}.${suite}" "${suite}.*" ${count})
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
