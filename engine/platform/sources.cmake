list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeadlessDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UrlOpener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowDisplay.cpp
)
list(APPEND engine_LIBS crashcar_sdl2_headers PkgConfig::EGL PkgConfig::GL)
