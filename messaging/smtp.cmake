# SMTP client.
target_sources(kvmessaging PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KvSmtpSend.cpp)
