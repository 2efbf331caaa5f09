list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VideoDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoPlayer.cpp)
list(APPEND engine_LIBS crashcar_libav_headers)
