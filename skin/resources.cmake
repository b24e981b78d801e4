# The skin images, the page-switch sound and the small icon, drawn by tools/KvSkinArt and embedded here.
target_sources(kvskin PRIVATE ${CMAKE_SOURCE_DIR}/resources/skin/skin.qrc)
