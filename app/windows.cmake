# kvapp_windows: the program's windows on the skinned controls (main window and page factory, help, lock, tip and
# about windows, the routines of the common unit that show windows) and their pictures.
kv_folder_library(kvapp_windows)
target_sources(kvapp_windows PRIVATE KvCurFuncLibsForms.cpp KvAppPictures.cpp KvFrmLock.cpp KvFrmTip.cpp
  KvFrmAbout.cpp KvFrmHelp.cpp FrmMain.cpp KvPageClasses.cpp ${CMAKE_SOURCE_DIR}/resources/app/app.qrc)
target_link_libraries(kvapp_windows PUBLIC kvapp kvcontrols)
target_link_libraries(KvQuillmate PRIVATE kvapp_windows)
# The lead database page, the lead search window with its form post, and the progress window.
target_sources(kvapp_windows PRIVATE KvHttpPostData.cpp KvFrmProgress.cpp KvFrmSjSx.cpp KvSjInfo.cpp)
# The contacts, follow-up, feedback and queries pages with their dialogs.
target_sources(kvapp_windows PRIVATE FrameRenM.cpp FrmAddModContact.cpp FrameGdBase.cpp FrameGd.cpp FrameFeedBack.cpp
  KvFrmAddGdInfo.cpp FrameGdQuery.cpp)
