target_sources(kvmessaging PRIVATE KvHtmlDocument.cpp KvHtmlDocumentBounds.cpp KvHtmlElement.cpp KvHtmlParser.cpp)
