# Cross build for 64-bit Windows with Debian's mingw-w64 in its posix thread model (std::thread,
# std::mutex and std::condition_variable need it). Libraries come from OV_WINDOWS_PREFIX, which
# scripts/windows-deps fills; programs are linked statically, so they run under Wine, or on a
# Windows computer, without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OV_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${OV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OV_MINGW_TRIPLE}-windres)

set(OV_WINDOWS_PREFIX "$ENV{OV_WINDOWS_PREFIX}" CACHE PATH "Static Windows libraries (scripts/windows-deps)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OV_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${OV_MINGW_TRIPLE} ${OV_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the prefix's .pc files, with the libraries a static link needs.
set(ENV{PKG_CONFIG_LIBDIR} "${OV_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs (gtest discovery, ctest) run through Wine in a prefix inside the build folder.
if(NOT OV_WINDOWS_DEPS_BUILD)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
