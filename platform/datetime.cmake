target_sources(kvplatform_core PRIVATE DateTime.cpp)
