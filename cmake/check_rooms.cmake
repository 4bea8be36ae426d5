# Fails when a file of src/ includes a room that its own room may not use.
#   cmake -DSOURCE_DIR=<src> -DTABLE=<build>/rooms/table.cmake -P cmake/check_rooms.cmake
# The include trees of the rooms already stop such an include from building; this check also
# reads the headers that no file of their own room includes, and names every wrong pair at once.
cmake_minimum_required(VERSION 3.25)
include(${TABLE})

set(wrong "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(room IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${room})
    continue()  # the entry point sits above every room
  endif()
  if(NOT room IN_LIST CHERRY_ROOMS)
    list(APPEND wrong "src/${room}/ is no room of the build (add it in CMakeLists.txt)")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${room}/*.h ${SOURCE_DIR}/${room}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" used "${line}")
      if(NOT used IN_LIST SEES_${room})
        string(STRIP "${line}" line)
        string(REPLACE ";" ", " seen "${SEES_${room}}")
        list(APPEND wrong "src/${file}: ${line} (${room} sees ${seen})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " text)
  message(FATAL_ERROR "Includes against the order of the rooms:\n  ${text}")
endif()
list(LENGTH CHERRY_ROOMS count)
message(STATUS "${count} rooms, every include runs downward")
