# The folders are the layers. Each folder's code may include the project's headers of
# the folders listed for it and nothing above them; checked when the build is
# configured, from the folder alone, so that a new unit is checked without being listed.
#
#   records/    pure records, codecs and rules: standard C++ headers only
#   platform/   the operating system, over records/
#   board/      the board's files, over platform/ and records/
#   editor/ quillbox/ quillnote/ quillinfo/   the programs, over board/ and below
#
# Outside platform/ no OS header is included: an angle-bracket include there must be a
# standard C++ header (no ".h", no folder), and not <csignal> or <cerrno>, whose
# business is platform/'s. Tests (`*_test.cpp`, `*_test.h`) sit beside their units but
# may set up what they test with OS headers and tests/support/, so they are not checked.
set(QUILLBOX_LAYERS
  "records:records"
  "platform:records,platform"
  "board:records,platform,board"
  "editor:records,platform,board,editor"
  "quillnote:records,platform,board,quillnote"
  "quillinfo:records,platform,board,quillinfo"
  "quillbox:records,platform,board,editor,quillbox"
)

function(quillbox_check_layer folder allowed)
  file(GLOB files RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/${folder}/*.inc)
  foreach(file ${files})
    if(file MATCHES "_test\\.(cpp|h)$")
      continue()
    endif()
    file(STRINGS ${PROJECT_SOURCE_DIR}/${file} includes REGEX "^#include")
    foreach(line ${includes})
      if(line MATCHES "^#include \"([a-z0-9_]+)/")
        list(FIND allowed ${CMAKE_MATCH_1} found)
        if(found EQUAL -1)
          message(FATAL_ERROR "${file}: ${line} reaches ${CMAKE_MATCH_1}/, which is "
                              "not below ${folder}/")
        endif()
      elseif(line MATCHES "^#include <")
        if(NOT folder STREQUAL "platform" AND
           (NOT line MATCHES "^#include <[a-z_]+>$" OR line MATCHES "<(csignal|cerrno)>"))
          message(FATAL_ERROR "${file}: ${line} is the operating system's, which only "
                              "platform/ includes")
        endif()
      elseif(NOT line MATCHES "^#include \"[a-z0-9_]+\\.inc\"$")
        message(FATAL_ERROR "${file}: ${line} names no folder")
      endif()
    endforeach()
  endforeach()
endfunction()

foreach(layer ${QUILLBOX_LAYERS})
  string(REPLACE ":" ";" parts ${layer})
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed ${allowed})
  quillbox_check_layer(${folder} "${allowed}")
endforeach()
