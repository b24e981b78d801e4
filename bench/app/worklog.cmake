# The work-log page over 2,000 entries of about 300 KB.
kv_add_bench(bench_worklog_page SOURCES bench_worklog_page.cpp LIBS kvapp_worklog)
if(TARGET bench_worklog_page)
  add_dependencies(bench_worklog_page kv_program_folder)
endif()
