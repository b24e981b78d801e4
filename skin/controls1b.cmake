# Page title, splitter, page bar, panels, group box and the page base.
target_sources(kvskin PRIVATE KvFrameTitle.cpp KvSplitter.cpp KvFrameBar.cpp KvStdSkinControl.cpp KvBaseFrame.cpp)
