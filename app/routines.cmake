# The common routines that need no window: backup (bzip2), compaction, texts, the account check; the help file's
# reader (chmlib); the addresses of the help menu and stand-alone messages as build settings.
configure_file(KvBuildSettingsDefaults.h.in ${CMAKE_BINARY_DIR}/generated/KvBuildSettingsDefaults.h @ONLY)
find_package(BZip2 REQUIRED)
find_path(KV_CHM_INCLUDE_DIR chm_lib.h REQUIRED)
find_library(KV_CHM_LIB NAMES chm REQUIRED)
target_sources(kvapp PRIVATE KvBuildSettings.cpp KvHelpFile.cpp)
target_include_directories(kvapp PRIVATE ${KV_CHM_INCLUDE_DIR})
target_link_libraries(kvapp PUBLIC BZip2::BZip2 ${KV_CHM_LIB})
