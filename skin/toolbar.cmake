# The tool bar, its buttons and the shared tool-button hint.
target_sources(kvskin PRIVATE KvToolBar.cpp)
