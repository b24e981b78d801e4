# The skinned browser and the HTML editor: the browser control, the serialiser of the edited document, table
# insertion and the editor's dialogs.
target_sources(kvcontrols PRIVATE KvSkinWebBrowser.cpp KvSkinWebBrowserText.cpp KvHtmlSerializer.cpp
  KvWebTableAttrs.cpp KvHtmlEditor.cpp KvHtmlDialogs.cpp)
target_link_libraries(kvcontrols PUBLIC kvskin kvplatform_web kvmessaging)
