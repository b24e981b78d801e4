# Draft file container.
target_sources(kvmessaging PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SynBigTable.cpp)
