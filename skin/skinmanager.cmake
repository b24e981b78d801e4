target_sources(kvskin PRIVATE KvSkinManager.cpp)
target_link_libraries(kvskin PUBLIC pugixml::pugixml)
