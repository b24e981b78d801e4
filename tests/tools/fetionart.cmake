# The Fetion page's pictures and their generator.
kv_add_gtest(tools_fetionart_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvFetionArt_test.cpp LIBS Qt6::Gui Qt6::Widgets)
if(TARGET tools_fetionart_test AND TARGET KvFetionArt)
  target_compile_definitions(tools_fetionart_test PRIVATE KV_FETIONART="$<TARGET_FILE:KvFetionArt>")
  add_dependencies(tools_fetionart_test KvFetionArt)
endif()
