# Threads with synchronized calls to the main thread, the pumping main-thread wait, named manual-reset events.
target_sources(kvplatform_core PRIVATE Thread.cpp Event.cpp)
