kv_add_gtest(messaging_http_parse_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvHttpParse_test.cpp LIBS kvmessaging)
kv_add_fuzzer(http_response_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvHttp_fuzzer.cpp LIBS kvmessaging)
kv_add_gtest(messaging_http_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvHttp_test.cpp LIBS kvmessaging Qt6::Core)
