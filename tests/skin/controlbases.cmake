# Control bases, pop-ups and hints.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_controlbases_test SOURCES KvSkinCtrlBase_test.cpp KvSkinHint_test.cpp LIBS kvskin Qt6::Test)
