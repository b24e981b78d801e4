# List box and drop-down list, combo boxes and colour box, colour pickers and the colour dialog.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(controls_combo_test
  SOURCES KvSkinListBox_test.cpp KvSkinCombobox_test.cpp KvHSVControls_test.cpp KvDialogs_test.cpp ComboWindow_test.cpp
  LIBS kvcontrols Qt6::Test)
