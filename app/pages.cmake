# kvapp_pages: the contacts, follow-up, feedback and queries pages with their dialogs, on the skinned controls.
kv_folder_library(kvapp_pages)
target_sources(kvapp_pages PRIVATE FrameRenM.cpp FrmAddModContact.cpp FrameGdQuery.cpp FrameGdBase.cpp FrameGd.cpp
  FrameFeedBack.cpp KvFrmAddGdInfo.cpp)
target_link_libraries(kvapp_pages PUBLIC kvapp kvskin kvcontrols)
