# POP3 receiver: against a scripted peer and against Dovecot started by the tests.
kv_add_gtest(messaging_pop3_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KvPop3Scripted_test.cpp ${CMAKE_CURRENT_LIST_DIR}/KvPop3Dovecot_test.cpp
  LIBS kvmessaging THREADED)
