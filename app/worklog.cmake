# The work log's stored message (the stand-alone builder and its unpacking): headless, QtCore at most.
target_sources(kvapp PRIVATE KvCurFuncLibsMime.cpp KvWorkLogEntry.cpp)

# kvapp_worklog: the work-log and accounts pages and the work-log editor, which shares the compose window's format
# bar pictures and background-music player.
kv_folder_library(kvapp_worklog)
target_sources(kvapp_worklog PRIVATE FrameZW.cpp FrameRz.cpp KvFrmWriteWorkLog.cpp)
target_link_libraries(kvapp_worklog PUBLIC kvapp_mail kvplatform_media)
target_link_libraries(KvQuillmate PRIVATE kvapp_worklog)
