# The common routines read the program folder: the ready-made database and the engine library.
if(TARGET app_curfunclibs_test)
  add_dependencies(app_curfunclibs_test kv_program_folder)
endif()
