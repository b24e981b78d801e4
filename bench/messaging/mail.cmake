kv_add_bench(bench_mail_parse SOURCES bench_mail_parse.cpp LIBS kvmessaging)
