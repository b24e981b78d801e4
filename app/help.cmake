# The help file "Quillmate.chm" in the program folder, compiled by chmcmd (fp-utils) from our pages in
# resources/help.
find_program(KV_CHMCMD chmcmd REQUIRED)
file(GLOB KV_HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/help/*)
add_custom_command(OUTPUT ${KV_PROGRAM_DIR}/Quillmate.chm
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/help/build-chm.sh ${CMAKE_SOURCE_DIR}/resources/help
          ${CMAKE_BINARY_DIR}/help-staging ${KV_PROGRAM_DIR}/Quillmate.chm
  DEPENDS ${KV_HELP_PAGES} ${CMAKE_SOURCE_DIR}/tools/help/build-chm.sh
  COMMENT "Compiling the help file Quillmate.chm")
add_custom_target(kv_help ALL DEPENDS ${KV_PROGRAM_DIR}/Quillmate.chm)
add_dependencies(kv_program_folder kv_help)
