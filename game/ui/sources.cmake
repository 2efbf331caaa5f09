list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/UICarCounter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIFpsCounter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIMiniGameProgressBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIMiniGameProgressDots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIMiniGameProgressionDot.cpp
)
