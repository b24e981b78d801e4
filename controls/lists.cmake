# The list view, the expandable list box and the outlook bar.
target_sources(kvcontrols PRIVATE KvListView.cpp KvListViewControl.cpp KvExpandList.cpp KvExpandListBox.cpp
  KvOutLookBar.cpp)
target_link_libraries(kvcontrols PUBLIC kvskin kvplatform_media)
