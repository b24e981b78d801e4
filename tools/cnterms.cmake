# KvCnTerms writes the lunar calendar's table of solar-term days (run: KvCnTerms > controls/KvCnCalendarTerms.inc).
add_executable(KvCnTerms KvCnTerms.cpp)
target_link_libraries(KvCnTerms PRIVATE kvcalendar)
set_target_properties(KvCnTerms PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
