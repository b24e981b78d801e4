# kvapp_mail: the mail windows on the skinned controls (the receive and send progress dialog, the compose window) and
# the forms' own pictures (drawn by tools/KvMailArt).
kv_folder_library(kvapp_mail)
target_sources(kvapp_mail PRIVATE KvFrmGetMails.cpp KvFrmWriteMail.cpp KvFrmWriteMailBody.cpp KvCurFuncLibsMail.cpp
  ${CMAKE_SOURCE_DIR}/resources/mail/mail.qrc)
target_link_libraries(kvapp_mail PUBLIC kvapp_windows kvplatform_media)
target_link_libraries(KvQuillmate PRIVATE kvapp_mail)

# Pictures loaded at run time from the program folder: "IconRes/" and the window icons beside the program.
file(GLOB_RECURSE KV_ICONRES_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources
  ${CMAKE_SOURCE_DIR}/resources/IconRes/* ${CMAKE_SOURCE_DIR}/resources/program/*)
set(KV_ICONRES_OUTPUTS)
foreach(file ${KV_ICONRES_FILES})
  string(REGEX REPLACE "^program/" "" target_name ${file})
  add_custom_command(OUTPUT ${KV_PROGRAM_DIR}/${target_name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/${file} ${KV_PROGRAM_DIR}/${target_name}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/${file})
  list(APPEND KV_ICONRES_OUTPUTS ${KV_PROGRAM_DIR}/${target_name})
endforeach()
add_custom_target(kv_program_pictures ALL DEPENDS ${KV_ICONRES_OUTPUTS})
add_dependencies(kvapp_mail kv_program_pictures)
