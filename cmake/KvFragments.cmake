# Every folder includes the *.cmake fragments beside its CMakeLists.txt, in name order, so that units can add
# their sources, tests and targets without editing a shared list.
macro(kv_include_fragments)
  file(GLOB _kv_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _kv_fragments)
  foreach(_kv_fragment ${_kv_fragments})
    include(${_kv_fragment})
  endforeach()
endmacro()

# A static library of a folder; fragments add their sources with target_sources(<name> PRIVATE ...).
function(kv_folder_library name)
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
