# POP3 receiver component and its worker thread.
target_sources(kvmessaging PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KvPop3Component.cpp)
