# Windows (cross) build settings: GoogleTest built from Debian's sources with
# this compiler, Boost's header-only libraries through a folder that holds
# nothing but them (the whole system include folder would bring glibc's
# headers in), and the Windows API level the host needs.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest defines GTest::gtest and GTest::gtest_main itself.

set(folvento_boost_shim ${CMAKE_BINARY_DIR}/boost-headers)
file(MAKE_DIRECTORY ${folvento_boost_shim})
file(CREATE_LINK /usr/include/boost ${folvento_boost_shim}/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${folvento_boost_shim}
  # Boost 1.74's awaitable header uses std::exchange without including <utility>.
  INTERFACE_COMPILE_OPTIONS "-include;utility"
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")
set(Boost_FOUND TRUE)

# Windows 10 API; UTF-16 entry points; no min/max macros.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

include(${CMAKE_CURRENT_LIST_DIR}/webview2-sdk.cmake)
