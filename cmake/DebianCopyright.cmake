# SPDX-License-Identifier: MIT
# Writes the machine-readable Debian copyright file (OUTPUT) with the licence text of LICENSE
# (INPUT). Run as cmake -DINPUT=... -DOUTPUT=... -DCONTACT=... -P DebianCopyright.cmake
file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(body "")
set(started OFF)
foreach(line IN LISTS lines)
  # The licence's own text starts after its title and copyright line.
  if(line MATCHES "^Permission is hereby granted")
    set(started ON)
  endif()
  if(started)
    if(line STREQUAL "")
      string(APPEND body " .\n")
    else()
      string(APPEND body " ${line}\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUTPUT}"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: cherrytumbler
Upstream-Contact: ${CONTACT}

Files: *
Copyright: 2027 The Cherrytumbler developers
License: Expat
${body}")
