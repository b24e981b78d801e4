# HTTP request object.
target_sources(kvmessaging PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KvHttp.cpp)
