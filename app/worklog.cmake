# The work log's stored message (the stand-alone builder and its unpacking): headless, QtCore at most.
target_sources(kvapp PRIVATE KvCurFuncLibsMime.cpp KvWorkLogEntry.cpp)
