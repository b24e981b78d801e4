# The tree view.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_treeview_test SOURCES KvTreeView_test.cpp LIBS kvskin Qt6::Test)
