# kvapp_fetion: the Fetion page, the picture-code dialog, the import of buddies as contacts and their pictures, on the
# program's windows (the progress window, the contacts page). The history page and the buddy tree's pictures are laid
# beside the program.
kv_folder_library(kvapp_fetion)
target_sources(kvapp_fetion PRIVATE KvFetionService.cpp KvFetionPictures.cpp KvFetionImport.cpp KvFrmSetSeriNum.cpp
  KvFrmImportFromFetion.cpp FrameFetion.cpp FrameFetionDraw.cpp ${CMAKE_SOURCE_DIR}/resources/fetion/fetion.qrc)
target_link_libraries(kvapp_fetion PUBLIC kvapp_windows kvmessaging)
target_link_libraries(KvQuillmate PRIVATE kvapp_fetion)

set(KV_FETION_FILES Face.bmp Busy.png Out.png Expand.png)
set(KV_FETION_OUTPUTS ${KV_PROGRAM_DIR}/Browser/MsgHistory.htm)
add_custom_command(OUTPUT ${KV_PROGRAM_DIR}/Browser/MsgHistory.htm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KV_PROGRAM_DIR}/Browser
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/fetion/MsgHistory.htm ${KV_PROGRAM_DIR}/Browser/
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/fetion/MsgHistory.htm
  COMMENT "Copying the message-history page into the program folder")
foreach(file ${KV_FETION_FILES})
  add_custom_command(OUTPUT ${KV_PROGRAM_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/fetion/${file} ${KV_PROGRAM_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/fetion/${file}
    COMMENT "Copying ${file} into the program folder")
  list(APPEND KV_FETION_OUTPUTS ${KV_PROGRAM_DIR}/${file})
endforeach()
add_custom_target(kv_fetion_files ALL DEPENDS ${KV_FETION_OUTPUTS})
add_dependencies(kvapp_fetion kv_fetion_files)
