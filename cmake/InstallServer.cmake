# SPDX-License-Identifier: MIT
# The door server's install: the socket unit and its per-connection service template, and a
# check of both with systemd-analyze. The service names the installed program, so it is filled
# in when it is installed: the prefix may be given only then (cmake --install --prefix, or /usr
# for the package).
set(CHERRY_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
    "Where the door server's systemd units go, under the install prefix")
set(CHERRY_SERVER_UNIT ${CMAKE_CURRENT_BINARY_DIR}/systemd/cherrytumbler-rlogin@.service)
install(CODE "
  set(CHERRY_SERVER_BINARY [[${CMAKE_INSTALL_BINDIR}/cherrytumbler]])
  if(NOT IS_ABSOLUTE \"\${CHERRY_SERVER_BINARY}\")
    set(CHERRY_SERVER_BINARY \"\${CMAKE_INSTALL_PREFIX}/\${CHERRY_SERVER_BINARY}\")
  endif()
  configure_file([[${CMAKE_CURRENT_SOURCE_DIR}/dist/systemd/cherrytumbler-rlogin@.service.in]]
                 [[${CHERRY_SERVER_UNIT}]] @ONLY)
")
install(FILES dist/systemd/cherrytumbler-rlogin.socket ${CHERRY_SERVER_UNIT}
        DESTINATION ${CHERRY_SYSTEMD_UNIT_DIR})

if(CHERRY_TESTS)
  add_test(NAME systemd-units-verify
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/verify-units.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/dist/systemd $<TARGET_FILE:cherrytumbler>)
  set_tests_properties(systemd-units-verify PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()
