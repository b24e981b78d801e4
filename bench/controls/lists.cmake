# The list view and the mail-like expandable list with many rows.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_bench(bench_lists SOURCES bench_lists.cpp LIBS kvcontrols Qt6::Test)
