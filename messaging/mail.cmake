target_sources(kvmessaging PRIVATE KvEmailCommon.cpp KvEmailCommonBounds.cpp KvMailFraming.cpp KvMailNames.cpp KvMailPreview.cpp)
