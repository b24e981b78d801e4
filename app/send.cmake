# The compose window's send thread: headless, QtCore at most.
target_sources(kvapp PRIVATE KvSendThread.cpp)
