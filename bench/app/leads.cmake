# The lead database page over 100,000 leads of a copy of the ready-made database.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_bench(bench_lead_page SOURCES bench_lead_page.cpp LIBS kvapp_pages Qt6::Test)
if(TARGET bench_lead_page)
  add_dependencies(bench_lead_page kv_program_folder)
endif()
