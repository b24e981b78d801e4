# Fetion client: packets, contact model, sign-in and sign-out against the scripted Fetion service, and that
# service's check of how packets end.
kv_add_gtest(messaging_fetion_package_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvFetionPackage_test.cpp ${CMAKE_CURRENT_LIST_DIR}/KvFetionContact_test.cpp
  LIBS kvmessaging Qt6::Core)
kv_add_gtest(messaging_fetion_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvFetion_test.cpp ${CMAKE_CURRENT_LIST_DIR}/KvFetionPeer_test.cpp
  LIBS kvmessaging Qt6::Core THREADED)
kv_add_fuzzer(fetion_package_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvFetionPackage_fuzzer.cpp LIBS kvmessaging)
kv_add_gtest(messaging_fetion_conversation_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvFetionConversation_test.cpp
  LIBS kvmessaging Qt6::Core THREADED)
