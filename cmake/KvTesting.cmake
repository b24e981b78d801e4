# Helpers for tests, fuzzers and benchmarks.
#
#   kv_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [THREADED] [ONE_PROCESS])
#     A GoogleTest executable whose cases CTest discovers. THREADED marks it for the ThreadSanitizer run.
#     ONE_PROCESS runs all its cases as one CTest test, for cases that share something costly to start (a browser
#     engine) in one process.
#   kv_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
#     A libFuzzer target, built only with QUILLMATE_FUZZ; CI runs it for a fixed number of runs.
#   kv_add_bench(<name> SOURCES <files...> LIBS <targets...>)
#     A Google Benchmark program; not in the sanitizer builds, whose timings mean nothing.

find_package(GTest REQUIRED)

set(KV_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests-bin)
add_custom_target(threaded_tests)
add_custom_target(fuzzers)

function(kv_add_gtest name)
  cmake_parse_arguments(T "THREADED;ONE_PROCESS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if((QUILLMATE_TSAN AND NOT T_THREADED) OR QUILLMATE_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kv_test_main GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN_DIR})
  set(labels unit ${T_LABELS})
  if(T_THREADED)
    list(APPEND labels threaded)
    add_dependencies(threaded_tests ${name})
  endif()
  if(T_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${KV_TEST_BIN_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "${labels}")
    return()
  endif()
  # The test main (tests/support) sets the environment: offscreen Qt and the folders of the build.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${KV_TEST_BIN_DIR}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests splits list-valued properties into separate arguments, so the labels are set on the
  # discovered tests by a script that CTest reads after the list.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

function(kv_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QUILLMATE_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  add_dependencies(fuzzers ${name})
endfunction()

function(kv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(QUILLMATE_TSAN OR QUILLMATE_ASAN OR QUILLMATE_FUZZ OR NOT QUILLMATE_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} kv_test_support benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
endfunction()
