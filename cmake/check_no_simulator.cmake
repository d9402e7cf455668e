# The program as built without the demo carries no simulator and no cpp-httplib (the test
# peers' HTTP library): neither a symbol of theirs in it nor the library among what it loads.
#   cmake -DPROGRAM=<path> -P check_no_simulator.cmake
# grep reads nm's output: a sanitizer build's list of symbols is far too long for CMake's own
# regular expressions.
execute_process(COMMAND nm -C "${PROGRAM}" COMMAND grep -E -m 5 "ov::sim::|httplib::"
                OUTPUT_VARIABLE _found RESULTS_VARIABLE _results)
if(NOT _found STREQUAL "")
  message(FATAL_ERROR "symbols of a simulator or of cpp-httplib in ${PROGRAM}, such as:\n${_found}")
endif()
list(GET _results 0 _nm_result)
if(NOT _nm_result EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE _libraries RESULT_VARIABLE _ldd_failed)
if(_ldd_failed)
  message(FATAL_ERROR "ldd could not read ${PROGRAM}")
endif()
if(_libraries MATCHES "httplib")
  message(FATAL_ERROR "${PROGRAM} loads cpp-httplib:\n${_libraries}")
endif()
message(STATUS "no simulator and no cpp-httplib in ${PROGRAM}")
