# The mail account dialogs, the insert-table dialog and the mail manager page join the mail windows' library (made
# by mailwindows.cmake, which is read after this file: the sources are added once the folder's fragments are all
# read), with the page's pictures (drawn by tools/KvMailPageArt, embedded).
cmake_language(DEFER CALL target_sources kvapp_mail PRIVATE KvMailRows.cpp KvMailPictures.cpp KvFrmMailConfig.cpp
  KvFrmAdvanceMailCfg.cpp KvFrmAddPop3s.cpp KvFrmInsertTable.cpp FrameEmail.cpp FrameEmailDraw.cpp FrameEmailText.cpp
  ${CMAKE_SOURCE_DIR}/resources/mailpage/mailpage.qrc)
