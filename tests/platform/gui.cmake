kv_add_gtest(platform_graphics_test SOURCES Graphics_test.cpp LIBS kvplatform_gui Qt6::Widgets)
