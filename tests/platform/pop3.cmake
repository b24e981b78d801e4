# The POP3 client session stand-in.
kv_add_gtest(platform_pop3_test SOURCES Pop3Send_test.cpp LIBS kvplatform_core)
