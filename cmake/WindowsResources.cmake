# The Windows resources every program carries: a manifest that declares
# per-monitor DPI awareness and the common controls 6, and version
# information. kelvorin_program_resources(VAR NAME DESCRIPTION) writes them
# for NAME.exe into the build tree and puts the resource script's path in
# VAR, to be added to the program's sources.
function(kelvorin_program_resources var name description)
  set(KELVORIN_RC_NAME ${name})
  set(KELVORIN_RC_DESCRIPTION ${description})
  set(KELVORIN_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/kelvorin.manifest.in ${KELVORIN_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}-program.rc @ONLY)
  set(${var} ${CMAKE_CURRENT_BINARY_DIR}/${name}-program.rc PARENT_SCOPE)
endfunction()
