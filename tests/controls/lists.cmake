# The list view, the expandable list box and the outlook bar, alone and on one window.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(controls_lists_test SOURCES KvListView_test.cpp KvExpandList_test.cpp KvOutLookBar_test.cpp ListsWindow_test.cpp LIBS kvcontrols Qt6::Test)
