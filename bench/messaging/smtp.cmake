kv_add_bench(messaging_smtp_bench SOURCES bench_smtp.cpp LIBS kvmessaging)
