# The contacts page over 100,000 contacts of a copy of the ready-made database.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_bench(bench_contacts_page SOURCES bench_contacts_page.cpp LIBS kvapp_pages Qt6::Test)
if(TARGET bench_contacts_page)
  add_dependencies(bench_contacts_page kv_program_folder)
endif()
