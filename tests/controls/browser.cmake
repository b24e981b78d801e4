# The browser controls and the HTML editor without the browser engine: text routines, the serialiser, tables, and
# the controls over a fake browser.
find_package(Qt6 REQUIRED COMPONENTS Test)
kv_add_gtest(controls_browser_test
  SOURCES KvSkinWebBrowserText_test.cpp KvHtmlSerializer_test.cpp KvWebTableAttrs_test.cpp KvSkinWebBrowser_test.cpp
  KvHtmlEditor_test.cpp KvWebFakes.h
  LIBS kvcontrols Qt6::Test)
# The recorder of opened addresses has slots.
if(TARGET controls_browser_test)
  set_target_properties(controls_browser_test PROPERTIES AUTOMOC ON)
endif()
# The same on the real browser engine (offscreen), each file with one shared view, all in one process.
kv_add_gtest(controls_browser_engine_test
  SOURCES KvHtmlEditorEngine_test.cpp KvWebBrowserEngine_test.cpp KvWebFakes.h
  LIBS kvcontrols kv_test_support Qt6::Test
  ONE_PROCESS)
if(TARGET controls_browser_engine_test)
  set_target_properties(controls_browser_engine_test PROPERTIES AUTOMOC ON)
endif()
# Those cases once under a real X server.
kv_add_gtest(controls_browser_xvfb_test SOURCES KvBrowserXvfb_test.cpp LIBS kv_test_support)
if(TARGET controls_browser_xvfb_test)
  add_dependencies(controls_browser_xvfb_test controls_browser_engine_test)
endif()
