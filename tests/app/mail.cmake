kv_add_gtest(app_mail_builder_test SOURCES KvMailBuilder_test.cpp LIBS kvapp)

# The committed messages read by Python's own email package.
if(NOT QUILLMATE_TSAN AND NOT QUILLMATE_FUZZ)
  add_test(NAME app_mail_golden_python
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/check_mail_golden.py ${CMAKE_CURRENT_SOURCE_DIR}/data/mail)
  set_tests_properties(app_mail_golden_python PROPERTIES LABELS unit)
endif()
# The store hands its index to a writer thread.
kv_add_gtest(app_mail_store_test SOURCES KvMailStore_test.cpp LIBS kvapp THREADED)
