# Installation layout and the Debian package.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/InstallServer.cmake)
install(TARGETS cherrytumbler RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page names the installed README, so it is filled in when it is installed:
# the prefix may be given only then (cmake --install --prefix, or /usr for the package).
set(CHERRY_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/cherrytumbler.6)
install(CODE "
  set(CHERRY_README_DIR [[${CMAKE_INSTALL_DOCDIR}]])
  if(NOT IS_ABSOLUTE \"\${CHERRY_README_DIR}\")
    set(CHERRY_README_DIR \"\${CMAKE_INSTALL_PREFIX}/\${CHERRY_README_DIR}\")
  endif()
  configure_file([[${CMAKE_CURRENT_SOURCE_DIR}/docs/cherrytumbler.6]] [[${CHERRY_MAN_PAGE}]] @ONLY)
")
install(FILES ${CHERRY_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES demo/SETUP.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/demo OPTIONAL)
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/demo/data)
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/demo/bulletins)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/examples
        USE_SOURCE_PERMISSIONS)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cherrytumbler)
set(CPACK_PACKAGE_CONTACT "Cherrytumbler developers <dev@cherrytumbler.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Slot-machine door game for bulletin-board systems")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_FILE_NAME "cherrytumbler_${PROJECT_VERSION}_amd64")
include(CPack)
