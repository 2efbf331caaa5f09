list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/trafficstop/IconRenderer.cpp
)
