# Run after a test program is built (cmake -P): lists its test suites and writes a CTest file that runs each suite as
# one test named after it. Arguments (-D): PROGRAM, OUTPUT, WORKING_DIRECTORY, LABELS and HEAVY ('|'-separated),
# HEAVY_PROCESSORS.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}${listing}")
endif()

string(REPLACE "|" ";" labels "${LABELS}")
string(REPLACE "|" ";" heavy "${HEAVY}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts in column 0 and ends with its name and a dot; parameterised ones add a comment.
  if(NOT line MATCHES "^([A-Za-z0-9_/]+)\\.")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(suite MATCHES "^XvfbChild")
    continue()
  endif()
  list(APPEND suites "${suite}")
  string(APPEND content
    "add_test([=[${suite}]=] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
  set(properties "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] LABELS [==[${labels}]==]")
  if(suite IN_LIST heavy)
    string(APPEND properties " PROCESSORS ${HEAVY_PROCESSORS} TIMEOUT 1800")
    list(REMOVE_ITEM heavy "${suite}")
  else()
    string(APPEND properties " TIMEOUT 900")
  endif()
  string(APPEND content "set_tests_properties([=[${suite}]=] PROPERTIES ${properties})\n")
endforeach()
if(heavy)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM}: no test suites named ${heavy}")
endif()
file(WRITE "${OUTPUT}" "${content}")
