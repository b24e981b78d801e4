# kv_mkdb: builds the ready-made keyed database "KvUseData.DB" into the program folder at build time.
add_executable(kv_mkdb mkdb/KvMakeDb.cpp)
target_include_directories(kv_mkdb PRIVATE ${KV_SQLCIPHER_INCLUDE_DIRS})
target_compile_definitions(kv_mkdb PRIVATE SQLITE_HAS_CODEC)
target_link_libraries(kv_mkdb PRIVATE ${KV_SQLCIPHER_LIB})
set_target_properties(kv_mkdb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
