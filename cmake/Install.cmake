# Installation layout and the Debian package.
include(GNUInstallDirs)
install(TARGETS cherrytumbler RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/cherrytumbler.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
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
