kv_add_gtest(messaging_smtp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvSmtpSend_test.cpp ${CMAKE_CURRENT_LIST_DIR}/KvSmtpSendServer_test.cpp
  LIBS kvmessaging THREADED)
