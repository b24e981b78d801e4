# Outgoing mail and the mail store: headless, QtCore at most.
target_sources(kvapp PRIVATE KvMimeCompose.cpp KvMailBuilder.cpp KvMailIndex.cpp KvMailStore.cpp)
target_link_libraries(kvapp PUBLIC kvmessaging)
