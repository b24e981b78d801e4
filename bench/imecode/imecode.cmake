kv_add_bench(imecode_bench SOURCES bench_imecode.cpp LIBS kvimecode)
