# Run as a test: cmake -DSOURCE_DIR=... -DSUBSYSTEMS=a,b,... -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
#
# Holds the layering of src/: a folder includes headers only of the folders
# listed before it (or its own), only platform/ includes SDL or POSIX system
# headers, and every test folder with targets mirrors a source folder.

string(REPLACE "," ";" SUBSYSTEMS "${SUBSYSTEMS}")
set(problems "")

set(system_headers
  "SDL[^ ]*" "unistd\\.h" "fcntl\\.h" "dlfcn\\.h" "sys/[^ ]*" "pthread\\.h" "iconv\\.h" "dirent\\.h"
  "poll\\.h" "netinet/[^ ]*" "arpa/[^ ]*" "netdb\\.h" "semaphore\\.h" "termios\\.h" "spawn\\.h")
list(JOIN system_headers "|" system_pattern)

foreach(sub IN LISTS SUBSYSTEMS)
  list(FIND SUBSYSTEMS ${sub} own_index)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src
       ${SOURCE_DIR}/src/${sub}/*.h ${SOURCE_DIR}/src/${sub}/*.cpp ${SOURCE_DIR}/src/${sub}/*.c)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_0-9]+)/")
        set(used ${CMAKE_MATCH_1})
        list(FIND SUBSYSTEMS ${used} used_index)
        if(used_index LESS 0)
          list(APPEND problems "src/${source}: includes from ${used}/, which is no subsystem")
        elseif(used_index GREATER own_index)
          list(APPEND problems "src/${source}: ${sub}/ includes ${used}/, which comes after it")
        endif()
      elseif(NOT sub STREQUAL "platform" AND line MATCHES "#[ \t]*include[ \t]*<(${system_pattern})>")
        list(APPEND problems "src/${source}: system header <${CMAKE_MATCH_1}> outside platform/")
      endif()
    endforeach()
  endforeach()
endforeach()

# Folders of src/ that the list does not name would escape the check.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/src/${entry} AND NOT entry IN_LIST SUBSYSTEMS)
    list(APPEND problems "src/${entry}/ is not in the subsystem list")
  endif()
endforeach()

# tests/games holds whole games run through the binary; every other folder
# with test targets sits where its sources sit.
file(GLOB_RECURSE test_lists RELATIVE ${SOURCE_DIR}/tests ${SOURCE_DIR}/tests/*/CMakeLists.txt)
foreach(list_file IN LISTS test_lists)
  get_filename_component(folder ${list_file} DIRECTORY)
  if(NOT folder STREQUAL "games" AND NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    list(APPEND problems "tests/${folder}/ has no source folder src/${folder}/")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Layering holds for: ${SUBSYSTEMS}")
