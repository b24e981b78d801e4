target_sources(kvskin PRIVATE KvCommonFuncs.cpp GlassUtils.cpp KvCommonTypes.cpp)
target_link_libraries(kvskin PUBLIC kvplatform_gui Qt6::Widgets)
