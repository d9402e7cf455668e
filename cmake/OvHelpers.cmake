# ov_library(NAME SOURCES... [DEPS targets...]): one static library per subsystem, with the
# project's include root (src/) and the generated build settings visible to its users.
# DEPS are what the library's headers need, passed on to whoever links it; PRIVATE_DEPS what
# only its sources use (still linked, the libraries being static).
function(ov_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ov_use_precompiled_headers(${name} ov_pch)
  # Test programs stay a file at a time: their tables of cases share names from file to file.
  if(OV_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()

# With OV_PRECOMPILED_HEADERS, the standard headers most files read and nlohmann/json (which
# alone costs a file several seconds) are compiled once, in two sets: ov_pch for the libraries
# and programs, ov_test_pch with GoogleTest added for the test programs. Every file then sees
# them included first; the Linux builds leave this off, so each file there must still include
# what it uses.
set(OV_PCH_HEADERS <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <string> <string_view> <thread> <vector> <nlohmann/json.hpp>)
function(ov_add_precompiled_headers)
  if(NOT OV_PRECOMPILED_HEADERS)
    return()
  endif()
  add_library(ov_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
  target_link_libraries(ov_pch PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(ov_pch PRIVATE ${OV_PCH_HEADERS})
  if(OV_BUILD_TESTS)
    add_library(ov_test_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
    target_link_libraries(ov_test_pch PRIVATE nlohmann_json::nlohmann_json GTest::gmock GTest::gtest)
    target_precompile_headers(ov_test_pch PRIVATE ${OV_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()

# ov_use_precompiled_headers(TARGET SET): TARGET's files start from the precompiled set SET.
function(ov_use_precompiled_headers target set)
  if(OV_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${set})
  endif()
endfunction()

# ov_test(NAME SOURCES... [DEPS targets...] [LABELS labels...] [RESOURCE_LOCK name]): a GoogleTest
# executable registered with CTest. Tests that share RESOURCE_LOCK never run at the same time
# (for tests that look at every process of the computer).
# With OV_TEST_SUITES set (a list of suite names), only those suites are built and registered;
# the others stay out of the default build.
function(ov_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ov_portable GTest::gmock GTest::gtest_main)
  ov_use_precompiled_headers(${name} ov_test_pch)
  if(OV_TEST_SUITES AND NOT name IN_LIST OV_TEST_SUITES)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  include(GoogleTest)
  set(_properties)
  if(ARG_LABELS)
    list(APPEND _properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND _properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(_properties)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${_properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# ov_fuzz(NAME SOURCE [DEPS targets...]): a libFuzzer target (clang only).
function(ov_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(ov_fuzz_targets ${name})
endfunction()

# Adds every listed sub-folder that has a CMakeLists.txt, so a subsystem joins the build
# simply by gaining one.
macro(ov_add_present_subdirs)
  foreach(_sub ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/CMakeLists.txt)
      add_subdirectory(${_sub})
    endif()
  endforeach()
endmacro()
