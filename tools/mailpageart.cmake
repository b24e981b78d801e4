# KvMailPageArt draws the pictures of the mail page; its output is committed under resources/ (run:
# KvMailPageArt resources).
add_executable(KvMailPageArt KvMailPageArt.cpp KvSkinArtDraw.cpp)
target_link_libraries(KvMailPageArt PRIVATE Qt6::Gui)
set_target_properties(KvMailPageArt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-bin)
