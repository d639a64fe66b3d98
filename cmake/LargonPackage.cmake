# Install rules and the Debian package ("cpack -G DEB" in a build folder, or
# scripts/package.sh). Included by the top level after every subdirectory, so
# it sees every program target there is: largon, largon-sim and largon-cli
# each go to /usr/bin when they are built here.
include(GNUInstallDirs)

set(LARGON_PACKAGE largonlinux)
set(LARGON_PROGRAMS)
foreach(_p largon largon-sim largon-cli)
  if(TARGET ${_p})
    list(APPEND LARGON_PROGRAMS ${_p})
  endif()
endforeach()
if(NOT LARGON_PROGRAMS)
  return()
endif()
# The programs the package holds, for scripts/check-package.sh.
string(REPLACE ";" "\n" _lines "${LARGON_PROGRAMS}")
file(WRITE ${PROJECT_BINARY_DIR}/largon-programs.txt "${_lines}\n")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(_pkgsrc ${PROJECT_SOURCE_DIR}/packaging)
set(_pkgbin ${PROJECT_BINARY_DIR}/packaging)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/${LARGON_PACKAGE})

install(TARGETS ${LARGON_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET largon)
  install(FILES ${_pkgsrc}/largonlinux.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_pkgsrc}/largonlinux.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${_pkgsrc}/copyright DESTINATION ${_docdir})

# The gzipped files a Debian package carries: its changelog and a manual page
# per program, made from the program's --help (help2man). They are built with
# everything else, so installing and packaging run nothing.
set(_gz ${_pkgbin}/changelog.Debian.gz)
add_custom_command(OUTPUT ${_gz}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${_pkgsrc}/changelog -DOUTPUT=${_gz} -P ${PROJECT_SOURCE_DIR}/cmake/LargonGzip.cmake
  DEPENDS ${_pkgsrc}/changelog ${PROJECT_SOURCE_DIR}/cmake/LargonGzip.cmake VERBATIM)
install(FILES ${_gz} DESTINATION ${_docdir})

set(_summary_largon "configure and monitor the command-transmission terminal")
set(_summary_largon-sim "simulated command-transmission terminal for tests and demonstrations")
set(_summary_largon-cli "command-line access to the command-transmission terminal")
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
  foreach(_p ${LARGON_PROGRAMS})
    set(_man ${_pkgbin}/${_p}.1.gz)
    add_custom_command(OUTPUT ${_man}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_p}> "-DSUMMARY=${_summary_${_p}}"
              -DVERSION=${PROJECT_VERSION} -DOUTPUT=${_man} -P ${PROJECT_SOURCE_DIR}/cmake/LargonGzip.cmake
      DEPENDS ${_p} ${PROJECT_SOURCE_DIR}/cmake/LargonGzip.cmake VERBATIM)
    install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND _gz ${_man})
  endforeach()
else()
  message(STATUS "help2man not found: the package will have no manual pages")
endif()
add_custom_target(largon_package_files ALL DEPENDS ${_gz})

# The package: largonlinux_<version>-<release>_<arch>.deb. Its dependencies
# are those dpkg-shlibdeps finds in the programs; qtbase_ru.qm (Russian stock
# buttons and dialogs) is a data file no library check can find.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LARGON_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "LargonLinux")
set(CPACK_PACKAGE_CONTACT "LargonLinux maintainers <maintainers@users.noreply.c-seed-1293ddf3.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure and monitor a command-transmission terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "LargonLinux configures and watches a rack-mounted terminal that carries\n"
       "relay-protection and emergency-automation commands, over a USB-to-serial\n"
       "port or TCP: status polling, parameter blocks, the event journal,\n"
       "parameter archives and settings listings. The package holds the program\n"
       "(largon), the terminal simulator (largon-sim) and the command-line tool\n"
       "(largon-cli) when it is built.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)

# The package check: builds the package from this tree and looks into it.
find_program(DPKG_DEB_PROGRAM dpkg-deb)
if(LARGON_TESTS AND DPKG_DEB_PROGRAM)
  add_test(NAME package COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-package.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(package PROPERTIES TIMEOUT 900)
endif()
