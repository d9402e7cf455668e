# Every third-party library comes from the system's packages (scripts/lib/deps.sh installs them).
if(WIN32)
  # The Windows build links everything statically: never an import library of a DLL.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  # Windows 10 and later: the oldest system the connector supports.
  add_compile_definitions(_WIN32_WINNT=0x0A00)
endif()
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(pugixml REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
if(WIN32)
  # Winsock keeps the queue length of a socket's first listen, so a server cannot widen it
  # afterwards as on Linux: the HTTP library's users (the test peers) listen with the widest
  # queue from the start (one value for the whole program, as the header's inline code requires).
  # Replies go out in more than one write; with Nagle's algorithm the second waits for the
  # peer's delayed acknowledgement, 200 ms on Windows.
  set_property(TARGET PkgConfig::HTTPLIB APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS
    CPPHTTPLIB_LISTEN_BACKLOG=SOMAXCONN CPPHTTPLIB_TCP_NODELAY=true)
endif()
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
if(OV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(OV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
