target_sources(kvmessaging PRIVATE KvEmailCommon.cpp KvMailNames.cpp KvMailPreview.cpp)
