# The month calendar with its day hint and the date edit, the notebook list and the tabbed page control.
target_sources(kvcontrols PRIVATE KvSkinCalendar.cpp KvSkinCalendarPaint.cpp KvSkinCalendarDateEdit.cpp
  KvNoteBook.cpp KvSkinPageControl.cpp KvSkinPageControlPaint.cpp)
target_link_libraries(kvcontrols PUBLIC kvskin)
