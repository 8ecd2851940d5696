# Header-only libraries (CLI11, nlohmann-json) in a cross build: the host's
# headers are taken. Only the library's own folder is copied into the build
# tree, so that no other host header gets onto the include path.
function(kelvorin_host_headers target header folder)
  find_path(KELVORIN_${folder}_INCLUDE ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
  if(KELVORIN_${folder}_INCLUDE)
    file(COPY ${KELVORIN_${folder}_INCLUDE}/${folder} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
    add_library(${target} INTERFACE IMPORTED)
    target_include_directories(${target} SYSTEM INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
  endif()
endfunction()
