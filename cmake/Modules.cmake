# Modules and what they may include.
#
# Every module's headers are reached through an include root of its own in
# the build tree: include/<folder>/<folder> is a link to src/<folder>, so
# "dm/DmReader.h" keeps its spelling but resolves only where the dm root is
# on the include path. A module compiles with its own root and the roots of
# the modules it names in USES, and nothing else: an include of a module it
# does not name fails to build, also when the header would be reached
# through a module it does name. Programs and tests that link a module get
# the roots of everything below it.

# kelvorin_link(at target): the symbolic link at -> target, made or mended.
# A link, not a copy: the headers compiled are always the ones in the tree
# (the compiler's dependency lists name them through the link).
function(kelvorin_link at target)
  if(IS_SYMLINK ${at})
    file(READ_SYMLINK ${at} linked)
    if(linked STREQUAL target)
      return()
    endif()
  endif()
  file(REMOVE ${at})
  file(CREATE_LINK ${target} ${at} SYMBOLIC RESULT made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot link ${at} to ${target}: ${made}")
  endif()
endfunction()

# kelvorin_include_root(out folder [FILES files...]): the include root of
# src/<folder> (with FILES, of those files at the top of src/) in the build
# tree, in the variable named by out.
function(kelvorin_include_root out folder)
  cmake_parse_arguments(KR "" "" "FILES" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  if(KR_FILES)
    foreach(file IN LISTS KR_FILES)
      kelvorin_link(${root}/${file} ${PROJECT_SOURCE_DIR}/src/${file})
    endforeach()
  else()
    kelvorin_link(${root}/${folder} ${PROJECT_SOURCE_DIR}/src/${folder})
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# kelvorin_uses(target modules...): target compiles with the include roots
# (and the compile definitions) of these modules, named without kv_, and
# passes them on to what links it. Only their usage passes: the code of an
# object module is linked by the program or test, which picks the real
# module or a test double of it.
function(kelvorin_uses target)
  foreach(use IN LISTS ARGN)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:kv_${use},KELVORIN_INCLUDE_ROOT>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:kv_${use},INTERFACE_COMPILE_DEFINITIONS>)
    target_link_libraries(${target} INTERFACE kv_${use})
  endforeach()
endfunction()

# kelvorin_module(name [STATIC] sources... USES modules...): the module
# kv_<name> of the src/ folder it is declared in. A module of the conversion
# core is an object library, so that tests can link one module against test
# doubles of its neighbours; together they form the static library
# kelvorin_core (standard library only). STATIC makes a library of the front
# ends and outputs, which take the core's code from kelvorin_core.
function(kelvorin_module name)
  cmake_parse_arguments(KM "STATIC" "" "USES" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  kelvorin_include_root(root ${folder})
  if(KM_STATIC)
    add_library(kv_${name} STATIC ${KM_UNPARSED_ARGUMENTS})
  else()
    add_library(kv_${name} OBJECT ${KM_UNPARSED_ARGUMENTS})
    set_property(GLOBAL APPEND PROPERTY KELVORIN_CORE_MODULES kv_${name})
  endif()
  target_include_directories(kv_${name} PUBLIC ${root})
  set_target_properties(kv_${name} PROPERTIES KELVORIN_INCLUDE_ROOT ${root})
  kelvorin_uses(kv_${name} ${KM_USES})
endfunction()
