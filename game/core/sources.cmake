list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BaseCurrency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Currencies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Currency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scheduler.cpp
)
