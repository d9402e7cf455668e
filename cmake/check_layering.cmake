# The layering rule of src/CMakeLists.txt, enforced: each library may include only the
# libraries listed before it in ov_add_present_subdirs(...), and itself; and neither the bridge's
# frame nor the command line includes the bridge's routes; and no library but the gateway client
# (tally) includes pugixml. Run as
#   cmake -DOV_SOURCE_DIR=<a tree with src/CMakeLists.txt> -P check_layering.cmake
# Fails, naming every include that breaks the rule.
if(NOT OV_SOURCE_DIR)
  message(FATAL_ERROR "set OV_SOURCE_DIR")
endif()
file(READ "${OV_SOURCE_DIR}/src/CMakeLists.txt" _lists)
string(REGEX MATCH "ov_add_present_subdirs\\(([^)]*)\\)" _call "${_lists}")
if(NOT _call)
  message(FATAL_ERROR "no ov_add_present_subdirs(...) in ${OV_SOURCE_DIR}/src/CMakeLists.txt")
endif()
string(REGEX REPLACE "[ \t\r\n]+" ";" _order "${CMAKE_MATCH_1}")
list(REMOVE_ITEM _order "")

set(_broken "")
set(_allowed "")
foreach(_library IN LISTS _order)
  list(APPEND _allowed ${_library})
  file(GLOB_RECURSE _files "${OV_SOURCE_DIR}/src/${_library}/*.h" "${OV_SOURCE_DIR}/src/${_library}/*.cpp"
       "${OV_SOURCE_DIR}/src/${_library}/*.inc")
  foreach(_file IN LISTS _files)
    file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(_line IN LISTS _includes)
      string(REGEX MATCH "\"([^\"/]+)/" _ "${_line}")
      set(_used "${CMAKE_MATCH_1}")
      list(FIND _order "${_used}" _is_library)
      list(FIND _allowed "${_used}" _is_before)
      if(_is_library GREATER_EQUAL 0 AND _is_before LESS 0)
        file(RELATIVE_PATH _where "${OV_SOURCE_DIR}" "${_file}")
        list(APPEND _broken "${_where} (${_library}) includes ${_used}, listed after it")
      endif()
    endforeach()
  endforeach()
endforeach()
# Adds to _broken every file under src/`folder` (`what`) whose include names what `target`
# matches (the text after `#include `), with `why`.
function(refuse_includes_in folder what target why)
  file(GLOB_RECURSE _files "${OV_SOURCE_DIR}/src/${folder}/*")
  foreach(_file IN LISTS _files)
    file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*${target}")
    if(_includes)
      file(RELATIVE_PATH _where "${OV_SOURCE_DIR}" "${_file}")
      list(APPEND _broken "${_where} (${what}) ${why}")
    endif()
  endforeach()
  set(_broken "${_broken}" PARENT_SCOPE)
endfunction()
# Inside the bridge, the frame (server, gate, bodies, replies) knows no route: the routes are
# installed from above it. The command line calls the jobs itself, beside the routes.
refuse_includes_in(bridge/frame "the bridge's frame" "\"bridge/routes/" "includes the bridge's routes")
refuse_includes_in(cli "the command line" "\"bridge/routes/" "includes the bridge's routes")
# TallyPrime's XML is the gateway client's: every other library reads the replies through its
# typed readers and writes requests through its builders, and never holds the XML tree itself.
foreach(_library IN LISTS _order)
  if(NOT _library STREQUAL "tally")
    refuse_includes_in(${_library} ${_library} "[<\"]pugixml.hpp[>\"]"
                       "includes pugixml, the gateway client's XML tree")
  endif()
endforeach()

if(_broken)
  list(JOIN _broken "\n  " _text)
  message(FATAL_ERROR "includes against the layering of src/CMakeLists.txt:\n  ${_text}")
endif()
message(STATUS "layering holds: ${_order}")
