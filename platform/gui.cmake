# kvplatform_gui: the drawing stand-ins (colours, canvas, bitmaps, PNG images, image lists, messages, cursors).
add_library(kvplatform_gui STATIC
  Canvas.cpp Cursors.cpp Graphics.cpp ImgList.cpp Messages.cpp PngImage.cpp Resources.cpp)
target_include_directories(kvplatform_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kvplatform_gui PUBLIC kvplatform_core Qt6::Gui)
