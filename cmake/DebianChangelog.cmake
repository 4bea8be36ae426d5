# SPDX-License-Identifier: MIT
# Writes the Debian changelog (OUTPUT) made from CHANGELOG.md (INPUT): one stanza per "## VERSION
# (YYYY-MM-DD)" heading, its "- " items as the stanza's entries, signed by MAINTAINER on that day.
# Run as cmake -DINPUT=... -DOUTPUT=... -DPACKAGE=... -DMAINTAINER=... -P DebianChangelog.cmake
file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(out "")
set(version "")

macro(close_stanza)
  if(version)
    execute_process(COMMAND date -u -R -d "${day} 00:00:00" OUTPUT_VARIABLE stamp
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND out "\n -- ${MAINTAINER}  ${stamp}\n\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)")
    close_stanza()
    set(version "${CMAKE_MATCH_1}")
    set(day "${CMAKE_MATCH_2}")
    string(APPEND out "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
  elseif(version AND line MATCHES "^- (.*)")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(version AND line MATCHES "^  +(.*)")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_stanza()
if(NOT out)
  message(FATAL_ERROR "${INPUT} has no \"## VERSION (YYYY-MM-DD)\" entry")
endif()
string(REGEX REPLACE "\n\n$" "\n" out "${out}")
file(WRITE "${OUTPUT}" "${out}")
