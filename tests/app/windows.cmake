# The program's windows: the lock, tip and about windows and the main window with its page factory, offscreen with
# a program folder of their own.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(app_windows_test SOURCES KvFrmLock_test.cpp KvFrmTip_test.cpp FrmMain_test.cpp
  LIBS kvapp_windows Qt6::Test)
if(TARGET app_windows_test)
  add_dependencies(app_windows_test kv_program_folder)
endif()
