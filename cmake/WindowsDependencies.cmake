# The libraries the Windows build uses, made from what Debian installs for the host without
# putting the host's /usr/include on the cross compiler's path (its C library headers would leak
# in): a staging folder with links to just the header-only libraries, Boost.JSON compiled from
# its single source header, GoogleTest from Debian's sources, spdlog and fmt in header-only mode,
# zlib from the mingw-w64 package.
set(TALVANE_STAGING_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${TALVANE_STAGING_INCLUDE})
foreach(library boost spdlog fmt)
  if(NOT EXISTS ${TALVANE_STAGING_INCLUDE}/${library})
    file(CREATE_LINK /usr/include/${library} ${TALVANE_STAGING_INCLUDE}/${library} SYMBOLIC)
  endif()
endforeach()

# Windows 7 API level at least (ReplaceFileW, CancelIoEx, the console control events).
# mingw-w64 declares localtime_r and gmtime_r only when asked.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE
  _POSIX_THREAD_SAFE_FUNCTIONS)
# Statically linked runtime: the programs start under Wine (or on a workstation) without the
# compiler's DLLs beside them.
add_link_options(-static -static-libgcc -static-libstdc++)

add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
target_include_directories(Boost::headers SYSTEM INTERFACE ${TALVANE_STAGING_INCLUDE})
target_compile_definitions(Boost::headers INTERFACE BOOST_ALL_NO_LIB)
target_link_libraries(Boost::headers INTERFACE ws2_32 mswsock)

file(WRITE ${CMAKE_BINARY_DIR}/boost_json.cpp "#include <boost/json/src.hpp>\n")
add_library(talvane_boost_json STATIC ${CMAKE_BINARY_DIR}/boost_json.cpp)
target_link_libraries(talvane_boost_json PUBLIC Boost::headers)
target_compile_options(talvane_boost_json PRIVATE -w)
add_library(Boost::json ALIAS talvane_boost_json)

add_library(spdlog::spdlog INTERFACE IMPORTED GLOBAL)
target_include_directories(spdlog::spdlog SYSTEM INTERFACE ${TALVANE_STAGING_INCLUDE})
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_HEADER_ONLY FMT_HEADER_ONLY)

find_package(ZLIB REQUIRED)

if(TALVANE_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
