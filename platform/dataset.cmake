target_sources(kvplatform_core PRIVATE Field.cpp DataSet.cpp DataSetFilter.cpp DataSource.cpp UniQuery.cpp)
