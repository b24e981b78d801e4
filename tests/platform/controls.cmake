# The control framework: controls, forms, the application object, timers and application events.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(platform_controls_test SOURCES Controls_test.cpp Forms_test.cpp LIBS kvplatform_controls Qt6::Test)
kv_add_gtest(platform_application_test SOURCES Application_test.cpp LIBS kvplatform_controls Qt6::Test)
