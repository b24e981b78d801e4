# The month calendar and date edit, the notebook list and the tabbed page control, driven with the window system's
# own mouse and key events and rendered to PNG.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(controls_calendarui_test
  SOURCES KvSkinCalendar_test.cpp KvDateEdit_test.cpp KvNoteBook_test.cpp KvSkinPageControl_test.cpp
    CalendarUiWindow_test.cpp
  LIBS kvcontrols Qt6::Test)
# The date edit's drop-down under its own Xvfb.
kv_add_gtest(controls_dateedit_xvfb_test SOURCES KvDateEdit_xvfb_test.cpp LIBS kvcontrols Qt6::Test)
