target_sources(kvplatform_core PRIVATE LiteConnection.cpp UniConnection.cpp)
target_include_directories(kvplatform_core PRIVATE ${KV_SQLCIPHER_INCLUDE})
