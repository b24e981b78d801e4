kv_add_bench(bench_mail_parse SOURCES bench_mail_parse.cpp LIBS kvmessaging)
kv_add_bench(bench_mail_bounds SOURCES bench_mail_bounds.cpp LIBS kvmessaging)
