# Control bases, pop-up base and hints.
target_sources(kvskin PRIVATE KvSkinCtrlBase.cpp KvSkinHint.cpp)
target_link_libraries(kvskin PUBLIC kvplatform_controls)
