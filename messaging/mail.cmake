target_sources(kvmessaging PRIVATE KvEmailCommon.cpp KvMailFraming.cpp KvMailNames.cpp KvMailPreview.cpp)
