kv_add_gtest(messaging_synbigtable_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/SynBigTable_test.cpp LIBS kvmessaging)
kv_add_fuzzer(synbigtable_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/SynBigTable_fuzzer.cpp LIBS kvmessaging)
