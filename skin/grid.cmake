# The skinned data grid and its panel.
target_sources(kvskin PRIVATE KvStdSkinControlGrid.cpp)
target_link_libraries(kvskin PUBLIC kvplatform_grid)
