# The work log's stored message: the stand-alone builder and the unpacking of an entry.
kv_add_gtest(app_worklog_message_test SOURCES KvCurFuncLibsMime_test.cpp KvWorkLogEntry_test.cpp LIBS kvapp)
