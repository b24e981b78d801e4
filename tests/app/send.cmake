# The send thread against aiosmtpd and a scripted SMTP peer; the parses of a receive on threads of their own.
kv_add_gtest(app_send_thread_test SOURCES KvSendThread_test.cpp LIBS kvapp THREADED)
kv_add_gtest(app_parse_ahead_test SOURCES KvParseAhead_test.cpp LIBS kvapp THREADED)
