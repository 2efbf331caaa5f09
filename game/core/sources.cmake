list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ADCAnalyticsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BaseCurrency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Currencies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Currency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FXManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HapticUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scheduler.cpp
)
