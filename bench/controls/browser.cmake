kv_add_bench(bench_browser SOURCES bench_browser.cpp LIBS kvcontrols)
