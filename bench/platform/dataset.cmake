kv_add_bench(bench_uniquery SOURCES bench_uniquery.cpp LIBS kvplatform_data)
# The benchmark fills a copy of the ready-made database through the engine of the program folder.
if(TARGET bench_uniquery)
  add_dependencies(bench_uniquery kv_program_folder)
endif()
