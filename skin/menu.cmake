# The pop-up menu and the menu bar of the frame skin's unit.
target_sources(kvskin PRIVATE KvComponent.cpp KvFrmSkinMenuBar.cpp)
