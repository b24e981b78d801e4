# The mail account dialogs, the insert-table dialog and the mail page driven by real clicks and keys, and the
# page's pictures.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(app_mail_config_dialog_test SOURCES KvFrmMailConfig_test.cpp LIBS kvapp_mail Qt6::Test)
if(TARGET app_mail_config_dialog_test)
  add_dependencies(app_mail_config_dialog_test kv_program_folder)
endif()
kv_add_gtest(app_mail_pictures_test SOURCES KvMailPictures_test.cpp LIBS kvapp_mail)
if(TARGET app_mail_pictures_test AND TARGET KvMailPageArt)
  target_compile_definitions(app_mail_pictures_test PRIVATE KV_MAILPAGEART="$<TARGET_FILE:KvMailPageArt>")
  add_dependencies(app_mail_pictures_test KvMailPageArt)
endif()
# The insert-table dialog over an editor on the controls' fake browser.
kv_add_gtest(app_insert_table_dialog_test SOURCES KvFrmInsertTable_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/controls/KvWebFakes.h LIBS kvapp_mail Qt6::Test)
if(TARGET app_insert_table_dialog_test)
  add_dependencies(app_insert_table_dialog_test kv_program_folder)
  target_include_directories(app_insert_table_dialog_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/controls)
  set_target_properties(app_insert_table_dialog_test PROPERTIES AUTOMOC ON)
endif()
# The mail page on the real browser engine, its cases in one process.
kv_add_gtest(app_mail_page_test SOURCES FrameEmail_test.cpp ${CMAKE_SOURCE_DIR}/tests/controls/KvWebFakes.h
  LIBS kvapp_mail Qt6::Test ONE_PROCESS)
if(TARGET app_mail_page_test)
  add_dependencies(app_mail_page_test kv_program_folder)
  target_include_directories(app_mail_page_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/controls)
  set_target_properties(app_mail_page_test PROPERTIES AUTOMOC ON)
endif()
