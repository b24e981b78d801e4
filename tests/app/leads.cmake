# The lead search window against a yellow-pages site of our own on 127.0.0.1, the form post, the progress window
# and the lead database page, offscreen over a program folder of their own.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(app_leads_test SOURCES KvHttpPostData_test.cpp KvFrmSjSx_test.cpp KvSjInfo_test.cpp LIBS kvapp_windows Qt6::Test)
if(TARGET app_leads_test)
  add_dependencies(app_leads_test kv_program_folder)
endif()
