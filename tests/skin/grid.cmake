# The skinned data grid and its panel, over a copy of the ready-made database.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_dbgrid_test SOURCES KvDbGrid_test.cpp LIBS kvskin Qt6::Test)
if(TARGET skin_dbgrid_test)
  add_dependencies(skin_dbgrid_test kv_program_folder)
endif()
# A window with trees and a grid panel, rendered.
kv_add_gtest(skin_treegrid_window_test SOURCES TreeGridWindow_test.cpp LIBS kvskin Qt6::Test)
if(TARGET skin_treegrid_window_test)
  add_dependencies(skin_treegrid_window_test kv_program_folder)
endif()
