# The compose window's send thread and the receive's parses: headless, QtCore at most.
target_sources(kvapp PRIVATE KvSendThread.cpp KvParseAhead.cpp)
