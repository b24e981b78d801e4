# Glyphkey through its exports, loaded with dlopen from the program folder.
kv_add_gtest(imecode_exports_test SOURCES KvImeCodeExports_test.cpp LIBS kvplatform_core ${CMAKE_DL_LIBS})
if(TARGET imecode_exports_test)
  add_dependencies(imecode_exports_test Glyphkey)
endif()
# The tables and look-ups inside the library.
kv_add_gtest(imecode_tables_test SOURCES KvImeCodeTables_test.cpp LIBS kvimecode kvplatform_core)
kv_add_gtest(imecode_threads_test SOURCES KvImeCodeThreads_test.cpp LIBS kvimecode THREADED)
kv_add_fuzzer(imecode_fuzzer SOURCES KvImeCode_fuzz.cpp LIBS kvimecode_sources)
