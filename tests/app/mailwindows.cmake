# The mail windows on real widgets (offscreen) against scripted servers, aiosmtpd and Dovecot on 127.0.0.1.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(app_getmails_test SOURCES KvFrmGetMails_test.cpp LIBS kvapp_mail Qt6::Test)
# The compose window with the real browser engine: one window for every case of a program, in one process.
kv_add_gtest(app_writemail_test SOURCES KvFrmWriteMail_test.cpp LIBS kvapp_mail Qt6::Test ONE_PROCESS)
kv_add_gtest(app_writemail_send_test SOURCES KvFrmWriteMailSend_test.cpp LIBS kvapp_mail Qt6::Test ONE_PROCESS)
kv_add_gtest(app_writemail_editor_test SOURCES KvFrmWriteMailEditor_test.cpp LIBS kvapp_mail Qt6::Test ONE_PROCESS)
