# Message dialogs, the edits and the memo: alone, with the window system's own events, and on a rendered window.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(controls_msgdlgs_test SOURCES KvMsgDlgs_test.cpp LIBS kvcontrols Qt6::Test)
kv_add_gtest(controls_edits_test SOURCES KvEdits_test.cpp LIBS kvcontrols Qt6::Test)
kv_add_gtest(controls_memo_test SOURCES KvEditsMemo_test.cpp LIBS kvcontrols Qt6::Test)
kv_add_gtest(controls_editswindow_test SOURCES EditsWindow_test.cpp LIBS kvcontrols Qt6::Test)
