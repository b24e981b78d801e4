# The pop-up menu and the menu bar, on two offscreen screens of their own.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_menu_test SOURCES KvComponent_test.cpp KvMenuBar_test.cpp LIBS kvskin Qt6::Test)
