# SPDX-License-Identifier: MIT
# Installation layout and the Debian package.
include(GNUInstallDirs)

# The package's contact, written into the control file, the changelog and the copyright file.
set(CHERRY_MAINTAINER "The Cherrytumbler developers <cherrytumbler@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")

# The door is started by BBS software and by socket units for remote callers, never by a local
# player from a menu: it goes where every board's and systemd's PATH finds it, PREFIX/bin, and
# the package is filed under net rather than games (whose programs belong in /usr/games).
install(TARGETS cherrytumbler RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The door refuses to play inside the tree it installs (the demo is copied first).
set_source_files_properties(src/game/installed_tree.cpp PROPERTIES COMPILE_DEFINITIONS
  "CHERRY_INSTALLED_DATA_DIR=\"${CMAKE_INSTALL_FULL_DATADIR}/cherrytumbler\"")

# The manual page names the installed README, so it is filled in when it is installed:
# the prefix may be given only then (cmake --install --prefix, or /usr for the package).
# It is installed compressed, as Debian ships manual pages.
set(CHERRY_MAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/man)
install(CODE "
  set(CHERRY_README_DIR [[${CMAKE_INSTALL_DOCDIR}]])
  set(CHERRY_DATA_DIR [[${CMAKE_INSTALL_DATADIR}/cherrytumbler]])
  foreach(dir CHERRY_README_DIR CHERRY_DATA_DIR)
    if(NOT IS_ABSOLUTE \"\${\${dir}}\")
      set(\${dir} \"\${CMAKE_INSTALL_PREFIX}/\${\${dir}}\")
    endif()
  endforeach()
  configure_file([[${CMAKE_CURRENT_SOURCE_DIR}/docs/cherrytumbler.6]] [[${CHERRY_MAN_DIR}/cherrytumbler.6]] @ONLY)
  execute_process(COMMAND gzip -9nf [[${CHERRY_MAN_DIR}/cherrytumbler.6]] COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES ${CHERRY_MAN_DIR}/cherrytumbler.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES demo/SETUP.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/demo OPTIONAL)
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/demo/data)
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/demo/bulletins)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/cherrytumbler/examples
        USE_SOURCE_PERMISSIONS)

# /usr/share/doc/cherrytumbler: the README, the licence in Debian's machine-readable form, and
# the changelog made from CHANGELOG.md, compressed reproducibly.
set(CHERRY_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)
add_custom_command(
  OUTPUT ${CHERRY_DOC_DIR}/copyright
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
          -DOUTPUT=${CHERRY_DOC_DIR}/copyright "-DCONTACT=${CHERRY_MAINTAINER}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianCopyright.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianCopyright.cmake
  VERBATIM)
add_custom_command(
  OUTPUT ${CHERRY_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${CHERRY_DOC_DIR}/changelog -DPACKAGE=${PROJECT_NAME}
          "-DMAINTAINER=${CHERRY_MAINTAINER}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND gzip -9nf ${CHERRY_DOC_DIR}/changelog
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  VERBATIM)
add_custom_target(cherry_package_docs ALL
                  DEPENDS ${CHERRY_DOC_DIR}/copyright ${CHERRY_DOC_DIR}/changelog.gz)
install(FILES README.md CHANGELOG.md ${CHERRY_DOC_DIR}/copyright ${CHERRY_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The door server's units and their files, when that part of the tree is there.
include(${CMAKE_CURRENT_LIST_DIR}/InstallServer.cmake OPTIONAL)

# The package takes the architecture of the machine it is built on.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CHERRY_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE arch_result)
if(NOT arch_result EQUAL 0 OR NOT CHERRY_DEB_ARCH)
  set(CHERRY_DEB_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CHERRY_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHERRY_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "slot-machine door game for bulletin-board systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Cherrytumbler is a slot-machine game that BBS software runs as a door for
one caller at a time. It reads the drop file the board writes (DOOR.SYS,
DOOR32.SYS, PCBOARD.SYS, DORINFOx.DEF, CALLINFO.BBS and the other classic
kinds), plays over the caller's pty, socket or serial line in ANSI colour
(CP437 or UTF-8), and hands the caller back with the drop file rewritten.
.
Each caller keeps a bank between visits and may play one game a day; a
progressive jackpot, a ledger of players, three listings and two top-15
bulletins are shared by every node. The sysop watches and steers a node from
any terminal with cherrytumbler --monitor, and cherrytumbler --check tells
what a visit would find before a caller does.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CHERRY_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}_${PROJECT_VERSION}_${CHERRY_DEB_ARCH}")
include(CPack)
