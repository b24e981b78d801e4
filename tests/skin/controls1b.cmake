# Page title, splitter, page bar, panels, group box and the page base.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(skin_controls1b_test
  SOURCES KvFrameTitle_test.cpp KvSplitter_test.cpp KvFrameBar_test.cpp KvStdSkinControl_test.cpp KvBaseFrame_test.cpp
  LIBS kvskin Qt6::Test)
# A page's title under its own Xvfb (no window manager).
kv_add_gtest(skin_frametitle_xvfb_test SOURCES KvFrameTitle_xvfb_test.cpp LIBS kvskin Qt6::Test)
