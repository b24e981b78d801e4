# kvplatform_controls: the control framework (controls, forms, the application object, timers, application events)
# on QtWidgets.
add_library(kvplatform_controls STATIC Controls.cpp Forms.cpp ExtCtrls.cpp AppEvnts.cpp)
target_include_directories(kvplatform_controls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kvplatform_controls PUBLIC kvplatform_gui Qt6::Widgets)
