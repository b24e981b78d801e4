# List box and drop-down list, combo boxes and colour box, colour pickers.
target_sources(kvcontrols PRIVATE KvSkinListBox.cpp KvSkinCombobox.cpp KvSkinComboboxEdit.cpp KvHSVControls.cpp KvDialogs.cpp)
target_link_libraries(kvcontrols PUBLIC kvskin)
