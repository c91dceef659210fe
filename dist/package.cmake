# The station as an installed program: manual pages, the station maker, the
# desktop entry and its icon, the examples, the documents, and the Debian
# package made from these install rules (cpack -G DEB).
find_program(PELORIX_SCDOC scdoc REQUIRED)
find_program(PELORIX_CONVERT convert REQUIRED)
find_program(PELORIX_GZIP gzip REQUIRED)
set(dist ${PROJECT_SOURCE_DIR}/dist)
set(dist_out ${PROJECT_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${dist_out}/man)

# The package's one date is its changelog's latest entry: the manual pages
# carry it and no file in the package is newer (SOURCE_DATE_EPOCH, read by
# scdoc and by CPack), so that the same sources make the same package.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dist}/debian/changelog)
find_program(PELORIX_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
execute_process(COMMAND ${PELORIX_PARSECHANGELOG} -l ${dist}/debian/changelog -S Timestamp
  OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(dated ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch})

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
    COMMAND ${dated} sh -c "\"$0\" < \"$1\" > \"$3.txt\" && \"$2\" -9n -c \"$3.txt\" > \"$3\" && rm \"$3.txt\""
            ${PELORIX_SCDOC} ${source} ${PELORIX_GZIP} ${out}
    DEPENDS ${source} VERBATIM)
  list(APPEND man_pages ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The icon: the start-up picture's freeway running into the skyline, at the
# sizes desktops ask for most.
set(icons "")
foreach(size 48 64 128)
  set(icon ${dist_out}/icons/${size}x${size}/pelorix.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dist_out}/icons/${size}x${size}
    COMMAND ${PELORIX_CONVERT} ${PROJECT_SOURCE_DIR}/data/brevanor.pcx
            -crop 280x280+180+200 +repage -filter box -resize ${size}x${size} -strip PNG32:${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/brevanor.pcx VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(changelog ${dist_out}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${PELORIX_GZIP} ${dist}/debian/changelog ${changelog}
  DEPENDS ${dist}/debian/changelog VERBATIM)
add_custom_target(installed_files ALL DEPENDS ${man_pages} ${icons} ${changelog})

install(PROGRAMS ${dist}/fwymap-station DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${dist}/desktop/pelorix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/desktop/pelorix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The region's two lists are data the programs read, not documents.
install(FILES ${dist}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME pelorix)

# Documents, with the pictures where their links look for them.
install(FILES README.md ${dist}/debian/README.Debian ${dist}/debian/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES data/README.md data/region.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/data)
file(GLOB doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png
     ${PROJECT_SOURCE_DIR}/docs/*.csv)
install(FILES ${doc_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Examples to copy into place: the udev rule, and the wall display's unit and
# helpers, whichever of them there are.
foreach(example udev systemd kiosk)
  file(GLOB example_files CONFIGURE_DEPENDS ${dist}/${example}/*)
  if(example_files)
    install(DIRECTORY ${dist}/${example}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${example}
            USE_SOURCE_PERMISSIONS)
  endif()
endforeach()

# The package. Its version is the project's (the changelog's latest); its
# dependencies are the packages of the shared libraries the programs link
# (dpkg-shlibdeps).
set(CPACK_PACKAGE_VERSION ${PELORIX_VERSION})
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
# The wall display's example unit starts its own X server.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xinit, xserver-xorg")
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
# CPack reads SOURCE_DATE_EPOCH from its own environment, whoever runs it.
set(CPACK_PROJECT_CONFIG_FILE ${dist_out}/cpack-options.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})\n")
set(CPACK_POST_BUILD_SCRIPTS ${dist}/deb-members.cmake)
include(CPack)
