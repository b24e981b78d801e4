# The tree view.
target_sources(kvskin PRIVATE KvTreeView.cpp)
