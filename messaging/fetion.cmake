# Fetion client: SIP-C packets, the contact model, sign-in and sign-out, conversations, dispatch and keep-alive.
target_sources(kvmessaging PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/KvFetion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvFetionContact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvFetionDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvFetionPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KvFetionSession.cpp)
