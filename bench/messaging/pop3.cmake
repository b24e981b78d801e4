kv_add_bench(pop3_bench SOURCES bench_pop3.cpp LIBS kvmessaging Qt6::Core)
