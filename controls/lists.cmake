# The list view, the expandable list box and the outlook bar.
target_sources(kvcontrols PRIVATE KvListView.cpp KvExpandList.cpp KvOutLookBar.cpp)
target_link_libraries(kvcontrols PUBLIC kvskin kvplatform_media)
