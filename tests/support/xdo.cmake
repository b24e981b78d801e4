# Driving a program on a test's own X display: xdotool for windows, keys and the mouse, kv_xshot for screenshots.
add_executable(kv_xshot KvXShot.cpp)
target_link_libraries(kv_xshot PRIVATE Qt6::Gui)
set_target_properties(kv_xshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN_DIR})
target_sources(kv_test_support PRIVATE KvXdo.cpp)
target_compile_definitions(kv_test_support PRIVATE KV_DEFAULT_XSHOT="$<TARGET_FILE:kv_xshot>")
add_dependencies(kv_test_support kv_xshot)
