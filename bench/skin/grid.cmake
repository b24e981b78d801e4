# The skinned grid over the 100,000-row lead table of a copy of the ready-made database.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_bench(bench_dbgrid SOURCES bench_dbgrid.cpp LIBS kvskin Qt6::Test)
if(TARGET bench_dbgrid)
  add_dependencies(bench_dbgrid kv_program_folder)
endif()
