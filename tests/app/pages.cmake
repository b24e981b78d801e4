# The pages and their dialogs, offscreen over a program folder of their own.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(app_pages_test SOURCES FrameGdQuery_test.cpp FrameRenM_test.cpp FrameGd_test.cpp FrameFeedBack_test.cpp KvPageClasses_test.cpp LIBS kvapp_windows Qt6::Test)
if(TARGET app_pages_test)
  add_dependencies(app_pages_test kv_program_folder)
endif()
# The feedback mail and the contacts page's mail on the real compose window, its cases in one process.
kv_add_gtest(app_feedbackmail_test SOURCES KvFeedbackMail_test.cpp LIBS kvapp_mail Qt6::Test ONE_PROCESS)
if(TARGET app_feedbackmail_test)
  add_dependencies(app_feedbackmail_test kv_program_folder kv_program_pictures)
endif()
