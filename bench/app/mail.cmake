kv_add_bench(bench_mail_builder SOURCES bench_mail_builder.cpp LIBS kvapp_mail)
kv_add_bench(bench_mail_store SOURCES bench_mail_store.cpp LIBS kvapp_mail)
