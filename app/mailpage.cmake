# The mail account dialogs, the insert-table dialog and the mail manager page join the windows library (made by
# windows.cmake, which is read after this file: the sources are added once the folder's fragments are all read),
# with the page's pictures (drawn by tools/KvMailPageArt, embedded).
function(kv_mailpage_join_windows)
  target_sources(kvapp_windows PRIVATE KvMailRows.cpp KvMailPictures.cpp KvFrmMailConfig.cpp KvFrmAdvanceMailCfg.cpp
    KvFrmAddPop3s.cpp KvFrmInsertTable.cpp FrameEmail.cpp FrameEmailDraw.cpp FrameEmailText.cpp
    ${CMAKE_SOURCE_DIR}/resources/mailpage/mailpage.qrc)
  # The pictures also lie in the program folder's "IconRes", where the mail windows look for theirs, unless another
  # fragment copies resources/IconRes there already.
  if(TARGET kv_program_pictures)
    add_dependencies(kvapp_windows kv_program_pictures)
    return()
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources
    ${CMAKE_SOURCE_DIR}/resources/IconRes/*)
  set(outputs)
  foreach(file ${files})
    add_custom_command(OUTPUT ${KV_PROGRAM_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/${file} ${KV_PROGRAM_DIR}/${file}
      DEPENDS ${CMAKE_SOURCE_DIR}/resources/${file})
    list(APPEND outputs ${KV_PROGRAM_DIR}/${file})
  endforeach()
  add_custom_target(kv_mailpage_pictures ALL DEPENDS ${outputs})
  add_dependencies(kvapp_windows kv_mailpage_pictures)
endfunction()
cmake_language(DEFER CALL kv_mailpage_join_windows)
