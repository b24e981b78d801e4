# The mail windows' pictures and their generator.
kv_add_gtest(tools_mailart_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvMailArt_test.cpp LIBS Qt6::Gui Qt6::Widgets)
if(TARGET tools_mailart_test AND TARGET KvMailArt)
  target_compile_definitions(tools_mailart_test PRIVATE KV_MAILART="$<TARGET_FILE:KvMailArt>")
  add_dependencies(tools_mailart_test KvMailArt)
endif()
