# SPDX-License-Identifier: MIT
# Fails when a file of src/ includes a room that its own room may not use, or includes another
# room's header that is not one of that room's faces.
#   cmake -DSOURCE_DIR=<src> -DTABLE=<build>/rooms/table.cmake -P cmake/check_rooms.cmake
# The include trees of the rooms already stop an include against the order from building; this
# check also reads the headers that no file of their own room includes, names every wrong pair
# at once, and keeps each room's inner headers inside it (the entry point sees only faces).
cmake_minimum_required(VERSION 3.25)
include(${TABLE})

set(include_regex "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/([^\"]*)\"")

# check_includes(<file> <room>): every include of another room in src/<file>, against what
# <room> sees ("" for the entry point, which sees every room) and the faces of the room used.
function(check_includes file room)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "${include_regex}")
  set(content "")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "${include_regex}" matched "${line}")
    set(used ${CMAKE_MATCH_1})
    set(header "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
    if(used STREQUAL room)
      continue()
    endif()
    if(room AND NOT used IN_LIST SEES_${room})
      set(problem "${room} sees ${SEES_${room}}")
    elseif(NOT used IN_LIST CHERRY_ROOMS)
      set(problem "${used} is no room")
    elseif(NOT header IN_LIST FACE_${used})
      set(problem "not a face of ${used}: include ${FACE_${used}}")
    else()
      continue()
    endif()
    if(NOT content)
      file(READ ${SOURCE_DIR}/${file} content)
    endif()
    string(FIND "${content}" "${line}" at)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks number)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" line)
    string(REPLACE ";" ", " problem "${problem}")
    list(APPEND wrong "src/${file}:${number}: ${line} (${problem})")
  endforeach()
  set(wrong ${wrong} PARENT_SCOPE)
endfunction()

set(wrong "")
foreach(room IN LISTS CHERRY_ROOMS)
  foreach(face IN LISTS FACE_${room})
    if(NOT face MATCHES "^${room}/" OR NOT EXISTS ${SOURCE_DIR}/${face})
      list(APPEND wrong "${face}: no header of src/${room}/ (the FACE of ${room} in CMakeLists.txt)")
    endif()
  endforeach()
endforeach()

file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry IN LISTS entries)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${entry})
    if(entry MATCHES "\\.(h|cpp)$")
      check_includes(${entry} "")  # the entry point sits above every room
    endif()
    continue()
  endif()
  if(NOT entry IN_LIST CHERRY_ROOMS)
    list(APPEND wrong "src/${entry}/ is no room of the build (add it in CMakeLists.txt)")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${entry}/*.h
       ${SOURCE_DIR}/${entry}/*.cpp)
  foreach(file IN LISTS files)
    check_includes(${file} ${entry})
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "Includes against the order of the rooms or past their faces:\n  ${text}")
endif()
list(LENGTH CHERRY_ROOMS count)
message(STATUS "${count} rooms, every include runs downward and through a face")
