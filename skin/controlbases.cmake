# Control bases, pop-up base and hints; the window frame skin and the base forms.
target_sources(kvskin PRIVATE KvSkinCtrlBase.cpp KvSkinHint.cpp KvFrmSkin.cpp FrmBase1.cpp FrmBase2.cpp)
target_link_libraries(kvskin PUBLIC kvplatform_controls)
