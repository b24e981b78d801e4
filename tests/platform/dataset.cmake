kv_add_gtest(platform_datasetfilter_test SOURCES DataSetFilter_test.cpp LIBS kvplatform_core)
kv_add_gtest(platform_uniquery_test SOURCES UniQuery_test.cpp LIBS kvplatform_core)
# The query tests open a copy of the ready-made database with the engine of the program folder.
if(TARGET platform_uniquery_test)
  add_dependencies(platform_uniquery_test kv_program_folder)
endif()
