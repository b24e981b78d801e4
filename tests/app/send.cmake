# The send thread against aiosmtpd and a scripted SMTP peer.
kv_add_gtest(app_send_thread_test SOURCES KvSendThread_test.cpp LIBS kvapp THREADED)
