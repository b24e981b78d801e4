# kv_xshot: a screenshot of a test's own X display.
add_executable(kv_xshot KvXShot.cpp)
target_link_libraries(kv_xshot PRIVATE Qt6::Gui)
set_target_properties(kv_xshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN_DIR})
