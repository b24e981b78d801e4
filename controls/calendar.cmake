# The lunar calendar engine and day texts: no Qt, a library of its own for the month calendar and date edit.
add_library(kvcalendar STATIC KvCnCalendar.cpp KvCalendarUse.cpp)
set_target_properties(kvcalendar PROPERTIES AUTOMOC OFF)
target_include_directories(kvcalendar PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kvcontrols PUBLIC kvcalendar)
