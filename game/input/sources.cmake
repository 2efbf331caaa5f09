list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutomaticAnimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipBuilders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimpleAnimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimpleTransformReset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIAnimType.cpp
)
