# The program's windows: the lock, tip and about windows and the main window with its page factory, offscreen with
# a program folder of their own.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(app_windows_test SOURCES KvFrmLock_test.cpp KvFrmTip_test.cpp FrmMain_test.cpp
  KvCurFuncLibsForms_test.cpp LIBS kvapp_windows Qt6::Test)
if(TARGET app_windows_test)
  add_dependencies(app_windows_test kv_program_folder)
  # The recorder of opened addresses has a slot.
  set_target_properties(app_windows_test PROPERTIES AUTOMOC ON)
endif()
# The pictures and the help file.
kv_add_gtest(app_pictures_test SOURCES KvAppPictures_test.cpp LIBS kvapp_windows)
if(TARGET app_pictures_test AND TARGET KvAppArt)
  target_compile_definitions(app_pictures_test PRIVATE KV_APPART="$<TARGET_FILE:KvAppArt>")
  add_dependencies(app_pictures_test KvAppArt)
endif()
kv_add_gtest(app_helpfile_test SOURCES KvHelpFile_test.cpp LIBS kvapp)
if(TARGET app_helpfile_test)
  add_dependencies(app_helpfile_test kv_program_folder)
endif()
# The help window on the real browser engine, its cases in one process.
kv_add_gtest(app_help_test SOURCES KvFrmHelp_test.cpp LIBS kvapp_windows Qt6::Test ONE_PROCESS)
if(TARGET app_help_test)
  add_dependencies(app_help_test kv_program_folder)
endif()
