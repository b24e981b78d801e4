kv_add_bench(bench_calendar SOURCES bench_calendar.cpp LIBS kvcalendar)
