# CLI11 and nlohmann-json are header-only, and a cross build takes the
# host's headers (no package builds them for the target). /usr/include holds
# every host header, glibc's among them, so it cannot go onto the cross
# compiler's include path: the library's folder is reached through an
# include root of its own in the build tree that holds only a link to it. A
# link rather than a copy, so that the headers compiled are the installed
# ones, also after the host package is upgraded.
function(kelvorin_host_headers target header folder)
  find_path(KELVORIN_${folder}_INCLUDE ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
  if(KELVORIN_${folder}_INCLUDE)
    set(root ${CMAKE_CURRENT_BINARY_DIR}/host-include/${folder})
    file(MAKE_DIRECTORY ${root})
    kelvorin_link(${root}/${folder} ${KELVORIN_${folder}_INCLUDE}/${folder})
    add_library(${target} INTERFACE IMPORTED)
    target_include_directories(${target} SYSTEM INTERFACE ${root})
  endif()
endfunction()
# The copied headers of earlier builds, which the links replace.
file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
