# The Fetion page, the picture-code dialog and the import of buddies, against the scripted Fetion service on
# loopback. They hold the browser engine, whose own threads ThreadSanitizer cannot follow, so they run under the
# address and behaviour sanitizers only; the client's threads are checked under ThreadSanitizer by its own tests.
find_package(Qt6 REQUIRED COMPONENTS Test WebEngineWidgets)
kv_add_gtest(app_fetion_page_test SOURCES FrameFetion_test.cpp KvFetionTest.h
  LIBS kvapp_fetion kv_test_support Qt6::Test Qt6::WebEngineWidgets)
if(TARGET app_fetion_page_test)
  add_dependencies(app_fetion_page_test kv_program_folder kv_fetion_files)
endif()
kv_add_gtest(app_fetion_import_test SOURCES KvFetionImport_test.cpp KvFetionTest.h
  LIBS kvapp_fetion kv_test_support Qt6::Test Qt6::WebEngineWidgets)
if(TARGET app_fetion_import_test)
  add_dependencies(app_fetion_import_test kv_program_folder kv_fetion_files)
endif()
