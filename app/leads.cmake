# kvapp_leads: the lead database page, the lead search window with its form post, and the progress window.
configure_file(KvLeadSiteDefault.h.in ${CMAKE_BINARY_DIR}/generated/KvLeadSiteDefault.h @ONLY)
kv_folder_library(kvapp_leads)
target_sources(kvapp_leads PRIVATE KvLeadSite.cpp KvHttpPostData.cpp KvFrmProgress.cpp KvFrmSjSx.cpp KvSjInfo.cpp)
target_include_directories(kvapp_leads PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(kvapp_leads PUBLIC kvapp kvskin kvcontrols kvmessaging)
