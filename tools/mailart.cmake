# KvMailArt draws the pictures of the mail windows; its output is committed under resources/ (run: KvMailArt
# resources).
add_executable(KvMailArt KvMailArt.cpp KvSkinArtDraw.cpp)
target_link_libraries(KvMailArt PRIVATE Qt6::Gui)
set_target_properties(KvMailArt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
