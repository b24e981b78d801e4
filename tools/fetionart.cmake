# KvFetionArt draws the pictures of the Fetion buddy tree and the picture-code dialog; its output is committed under
# resources/fetion/ (run: KvFetionArt resources/fetion).
add_executable(KvFetionArt KvFetionArt.cpp KvSkinArtDraw.cpp)
target_link_libraries(KvFetionArt PRIVATE Qt6::Gui)
set_target_properties(KvFetionArt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
