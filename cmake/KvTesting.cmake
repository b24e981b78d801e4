# Helpers for tests, fuzzers and benchmarks.
#
#   kv_add_gtest(<name> SOURCES <files...> [THREADED_SOURCES <files...>] LIBS <targets...> [LABELS <labels...>]
#                [THREADED] [HEAVY <suites...>])
#     A GoogleTest program; CTest runs each of its test suites as one test (the suite's cases in one process, so
#     what a suite's fixture starts is started once), named after the suite. THREADED_SOURCES are its files whose
#     threads ThreadSanitizer checks: the ThreadSanitizer build makes the program of those alone (THREADED: all
#     of SOURCES). HEAVY names the suites that start the browser engine, an X server or the whole program: each
#     counts as KV_HEAVY_TEST_PROCESSORS processors, so a parallel run starts only a few of them at once. Suites
#     whose name begins with "XvfbChild" are run by a case of their own program under its Xvfb, never by CTest.
#   kv_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
#     A libFuzzer target, built only with QUILLMATE_FUZZ; CI runs it for a fixed number of runs.
#   kv_add_bench(<name> SOURCES <files...> LIBS <targets...>)
#     A Google Benchmark program; not in the sanitizer builds, whose timings mean nothing.

find_package(GTest REQUIRED)

set(KV_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests-bin)
set(KV_HEAVY_TEST_PROCESSORS 3 CACHE STRING
  "Processors a test suite that starts the browser engine, an X server or the program counts for")
add_custom_target(threaded_tests)
add_custom_target(fuzzers)

function(kv_add_gtest name)
  cmake_parse_arguments(T "THREADED" "" "SOURCES;THREADED_SOURCES;LIBS;LABELS;HEAVY" ${ARGN})
  if(T_THREADED)
    set(T_THREADED_SOURCES ${T_SOURCES})
  endif()
  if(QUILLMATE_FUZZ OR (QUILLMATE_TSAN AND NOT T_THREADED_SOURCES))
    return()
  endif()
  set(labels unit ${T_LABELS})
  if(QUILLMATE_TSAN)
    set(T_SOURCES ${T_THREADED_SOURCES})
    list(APPEND labels threaded)
    add_dependencies(threaded_tests ${name})
  else()
    list(APPEND T_SOURCES ${T_THREADED_SOURCES})
    list(REMOVE_DUPLICATES T_SOURCES)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kv_test_main GTest::gtest GTest::gmock)
  # In the checking builds the tests' own code is not optimised: the code under test is, and an instrumented test
  # file compiles in two thirds of the time at -O0.
  if(QUILLMATE_ASAN OR QUILLMATE_TSAN)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN_DIR})
  # The browser engine's module is looked for beside the running program. A test program is not beside the
  # program, and under a sanitizer dlopen is called from the sanitizer's library, so the program's run path is not
  # searched either: the module is linked in beside the test programs.
  if(TARGET KvWebEngine)
    if(NOT TARGET kv_test_web_module)
      add_custom_target(kv_test_web_module
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KV_TEST_BIN_DIR}
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:KvWebEngine>
                ${KV_TEST_BIN_DIR}/$<TARGET_FILE_NAME:KvWebEngine>
        VERBATIM)
      add_dependencies(kv_test_web_module KvWebEngine)
    endif()
    add_dependencies(${name} kv_test_web_module)
  endif()

  # The suites are listed once the program is built; CTest reads the list through the directory's include files.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  string(REPLACE ";" "|" labels_arg "${labels}")
  string(REPLACE ";" "|" heavy_arg "${T_HEAVY}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:${name}>" -D "OUTPUT=${suites_file}"
            -D "WORKING_DIRECTORY=${KV_TEST_BIN_DIR}" -D "LABELS=${labels_arg}" -D "HEAVY=${heavy_arg}"
            -D "HEAVY_PROCESSORS=${KV_HEAVY_TEST_PROCESSORS}"
            -P ${CMAKE_SOURCE_DIR}/cmake/KvListSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n"
    "  include(\"${suites_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
  target_link_libraries(${name} PRIVATE ${B_LIBS} kv_test_support kv_test_application benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
endfunction()
