target_sources(kvmessaging PRIVATE KvHtmlDocument.cpp KvHtmlElement.cpp KvHtmlParser.cpp)
