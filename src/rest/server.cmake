# The embedded HTTP server and the process-wide web module registration.
# Included by this folder's CMakeLists.txt, which adds these sources to talvane_rest.
set(TALVANE_REST_SERVER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HttpServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebModule.cpp
)
