# The work log's stored message: the stand-alone builder and the unpacking of an entry.
kv_add_gtest(app_worklog_message_test SOURCES KvCurFuncLibsMime_test.cpp KvWorkLogEntry_test.cpp LIBS kvapp)

# The pages and the editor on a test copy of the database, with the window system's own mouse and key events.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(app_accounts_page_test SOURCES FrameZW_test.cpp KvWorkLogTest.h LIBS kvapp_worklog kv_test_support Qt6::Test)
if(TARGET app_accounts_page_test)
  add_dependencies(app_accounts_page_test kv_program_folder)
endif()
# The editor and the work-log page on the real browser engine (offscreen), all in one process.
kv_add_gtest(app_worklog_windows_test SOURCES KvFrmWriteWorkLog_test.cpp KvWorkLogTest.h KvMimeTreeTest.h
  FrameRz_test.cpp LIBS kvapp_worklog kv_test_support Qt6::Test ONE_PROCESS)
if(TARGET app_worklog_windows_test)
  add_dependencies(app_worklog_windows_test kv_program_folder)
endif()
