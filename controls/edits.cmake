# Message dialogs, the edits and the memo: skinned controls on the skin engine.
target_sources(kvcontrols PRIVATE KvMsgDlgs.cpp KvEdits.cpp KvEditsMemo.cpp)
target_link_libraries(kvcontrols PUBLIC kvskin)
