# KvSkinArt draws the skin images, the page-switch sound and the small icon; its output is committed under
# resources/skin/ (run: KvSkinArt resources/skin).
add_executable(KvSkinArt KvSkinArt.cpp KvSkinArtDraw.cpp KvSkinArtSheet.cpp)
target_link_libraries(KvSkinArt PRIVATE Qt6::Gui)
set_target_properties(KvSkinArt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
