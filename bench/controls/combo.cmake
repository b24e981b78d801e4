# The list box: filling it and stepping through it with a synchronous repaint, at 1,000 to 100,000 items.
kv_add_bench(bench_listbox SOURCES bench_listbox.cpp LIBS kvcontrols)
