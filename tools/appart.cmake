# KvAppArt draws the program's own pictures (the shared image list, the main window's, the tip's and the about
# box's) into resources/app/, and the contacts page's title picture into resources/IconRes/ (run: KvAppArt
# resources/app).
add_executable(KvAppArt KvAppArt.cpp KvSkinArtDraw.cpp)
target_link_libraries(KvAppArt PRIVATE Qt6::Gui)
set_target_properties(KvAppArt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
