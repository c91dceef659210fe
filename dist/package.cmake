# The station as an installed program: manual pages, the station maker, the
# desktop entry and its icon, the examples, the documents, and the Debian
# package made from these install rules (cpack -G DEB).
find_program(PELORIX_SCDOC scdoc REQUIRED)
find_program(PELORIX_CONVERT convert REQUIRED)
find_program(PELORIX_GZIP gzip REQUIRED)
set(dist ${PROJECT_SOURCE_DIR}/dist)
set(dist_out ${PROJECT_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${dist_out}/man)

# Manual pages: docs/man/NAME.SECTION.scd becomes NAME.SECTION.gz, compressed
# without a name or a time so that the same source gives the same file.
file(GLOB man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.scd)
set(man_pages "")
foreach(source ${man_sources})
  get_filename_component(page ${source} NAME)
  string(REGEX REPLACE "\\.scd$" "" page ${page})
  string(REGEX MATCH "[0-9]$" section ${page})
  set(out ${dist_out}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "\"$0\" < \"$1\" > \"$3.txt\" && \"$2\" -9n -c \"$3.txt\" > \"$3\" && rm \"$3.txt\""
            ${PELORIX_SCDOC} ${source} ${PELORIX_GZIP} ${out}
    DEPENDS ${source} VERBATIM)
  list(APPEND man_pages ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The icon: the start-up picture's freeway running into the skyline.
set(icon ${dist_out}/pelorix.png)
add_custom_command(OUTPUT ${icon}
  COMMAND ${PELORIX_CONVERT} ${PROJECT_SOURCE_DIR}/data/brevanor.pcx
          -crop 280x280+180+200 +repage -filter box -resize 64x64 -strip PNG32:${icon}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/brevanor.pcx VERBATIM)

set(changelog ${dist_out}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${PELORIX_GZIP} ${dist}/debian/changelog ${changelog}
  DEPENDS ${dist}/debian/changelog VERBATIM)
add_custom_target(installed_files ALL DEPENDS ${man_pages} ${icon} ${changelog})

install(PROGRAMS ${dist}/fwymap-station DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${dist}/desktop/pelorix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# Documents, with the pictures where their links look for them.
install(FILES README.md ${dist}/debian/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES data/README.md data/region.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/data)
file(GLOB doc_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${doc_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Examples to copy into place: the udev rule, and the wall display's unit and
# helpers, whichever of them there are.
foreach(example udev systemd kiosk)
  file(GLOB example_files CONFIGURE_DEPENDS ${dist}/${example}/*)
  if(example_files)
    install(DIRECTORY ${dist}/${example}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${example}
            USE_SOURCE_PERMISSIONS)
  endif()
endforeach()

# The package. Its version is the changelog's latest; its dependencies are
# the packages of the shared libraries the programs link (dpkg-shlibdeps).
file(STRINGS ${dist}/debian/changelog changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "\\(([^)]+)\\)" version_match "${changelog_top}")
set(CPACK_PACKAGE_VERSION ${CMAKE_MATCH_1})
file(STRINGS ${dist}/debian/changelog maintainer_line REGEX "^ -- ")
string(REGEX REPLACE "^ -- (.*>).*$" "\\1" maintainer "${maintainer_line}")
list(GET maintainer 0 maintainer)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelorix)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "freeway traffic status station
The area map of the freeways between the Santa Monica bay and the Long
Beach harbour, with every detector in the colour of its speed class,
fetched from the data centre through a Hayes-compatible modem.
.
The package holds the station (fwymap), its fetch program (halvidor), the
picture viewer (picem), a modem and data centre simulator (modemsim), a
check of a modem (modemcheck), the map as a picture (mapshot), the history
of fetches (fwymap-history), the region's files, and fwymap-station, which
makes a station directory anywhere.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
