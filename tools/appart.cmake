# KvAppArt draws the program's own pictures (the shared image list, the main window's, the tip's and the about
# box's); its output is committed under resources/app/ (run: KvAppArt resources/app).
add_executable(KvAppArt KvAppArt.cpp KvSkinArtDraw.cpp)
target_link_libraries(KvAppArt PRIVATE Qt6::Gui)
set_target_properties(KvAppArt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
