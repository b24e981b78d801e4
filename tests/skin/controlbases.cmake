# Control bases, pop-ups, hints, the window frame skin and the base forms.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_controlbases_test SOURCES KvSkinCtrlBase_test.cpp KvSkinHint_test.cpp KvFrmSkin_test.cpp LIBS kvskin Qt6::Test)
# The frame under its own Xvfb (no window manager, two screens with task-bar work areas).
kv_add_gtest(skin_frmskin_xvfb_test SOURCES KvFrmSkin_xvfb_test.cpp LIBS kvskin Qt6::Test)
