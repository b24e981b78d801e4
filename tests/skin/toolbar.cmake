# The tool bar: alone under real mouse events, and on a window rendered against the cuts of "ToolBtn".
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_toolbar_test SOURCES KvToolBar_test.cpp ToolBarWindow_test.cpp LIBS kvskin Qt6::Test)
