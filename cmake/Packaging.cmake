# Installation and packages.
#
# Linux (cmake --install, the .deb): both programs into bin/, the GeoPackage
# converter that kelvorin-convert hands --format gpkg to into
# libexec/kelvorin, the support files into share/kelvorin/Def; a working
# directory takes a copy of them.
# Windows (the .zip): a ready working folder, the programs with their
# licence (LICENSE) beside DM\ and DXF\ (empty) and Def\ with the support
# files and their licences, and a short read-me; with GDAL
# (KELVORIN_WINDOWS_GDAL), GIS\ holds the GeoPackage converter, GDAL's DLLs,
# proj\proj.db and their licences.
set(kelvorin_programs)
foreach(program kelvorin kelvorin-convert)
  if(TARGET ${program})
    list(APPEND kelvorin_programs ${program})
  endif()
endforeach()

set(kelvorin_support_files
  ${PROJECT_SOURCE_DIR}/data/Def/dxfhdr.txt
  ${PROJECT_SOURCE_DIR}/data/Def/kstidx.bin
  ${PROJECT_SOURCE_DIR}/data/Def/kstrok.bin
  ${PROJECT_SOURCE_DIR}/data/Def/dmstidx.bin
  ${PROJECT_SOURCE_DIR}/data/Def/dmhcode.bin
  ${PROJECT_SOURCE_DIR}/data/Def/dmstrok.bin
  ${PROJECT_SOURCE_DIR}/data/Def/LICENSE-kstrok.txt)

if(WIN32)
  install(TARGETS ${kelvorin_programs} RUNTIME DESTINATION .)
  install(FILES ${kelvorin_support_files} DESTINATION Def)
  install(DIRECTORY DESTINATION DM)
  install(DIRECTORY DESTINATION DXF)
  install(FILES ${PROJECT_SOURCE_DIR}/data/windows/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  if(TARGET kelvorin-convert-gpkg)
    install(TARGETS kelvorin-convert-gpkg RUNTIME DESTINATION ${KELVORIN_GPKG_INSTALL_DIR})
    install(FILES ${KELVORIN_GDAL_DLLS} DESTINATION ${KELVORIN_GPKG_INSTALL_DIR})
    install(FILES ${KELVORIN_WINDOWS_GDAL}/share/proj/proj.db DESTINATION ${KELVORIN_GPKG_INSTALL_DIR}/proj)
    install(DIRECTORY ${KELVORIN_WINDOWS_GDAL}/share/licenses/ DESTINATION ${KELVORIN_GPKG_INSTALL_DIR}/licenses)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  include(GNUInstallDirs)
  install(TARGETS ${kelvorin_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TARGET kelvorin-convert-gpkg)
    install(TARGETS kelvorin-convert-gpkg RUNTIME DESTINATION ${KELVORIN_GPKG_INSTALL_DIR})
  endif()
  install(FILES ${kelvorin_support_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvorin/Def)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kelvorin developers")
endif()

set(CPACK_PACKAGE_NAME kelvorin)
set(CPACK_PACKAGE_VENDOR Kelvorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts DM standard files (Japanese public-survey digital mapping data) into DXF drawings")
set(CPACK_PACKAGE_CONTACT "Kelvorin developers")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The zip unpacks into one folder named after the package.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
