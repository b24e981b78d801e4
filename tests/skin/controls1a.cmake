# Scroll bar, check box, radio button, label, progress bar, speed button and status bar, alone and on a window.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_controls1a_test
  SOURCES KvLessScrollBar_test.cpp KvCheckBox_test.cpp KvLabel_test.cpp KvProgressBar_test.cpp
  KvSpeedButton_test.cpp KvStatusBar_test.cpp SkinControlsWindow_test.cpp
  LIBS kvskin Qt6::Test)
