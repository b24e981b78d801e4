kv_add_bench(bench_startup SOURCES bench_startup.cpp LIBS Threads::Threads)
if(TARGET bench_startup)
  add_dependencies(bench_startup KvQuillmate)
endif()
