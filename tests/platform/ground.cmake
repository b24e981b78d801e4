# The socket, thread and event stand-ins that the messaging engines share.
kv_add_gtest(platform_socket_test SOURCES BlockSocket_test.cpp LIBS kvplatform_core THREADED)
kv_add_gtest(platform_thread_test SOURCES Thread_test.cpp Event_test.cpp LIBS kvplatform_core THREADED)
