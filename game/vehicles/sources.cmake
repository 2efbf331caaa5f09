list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BreakObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DestroyOnReset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DragbackIndicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HoverAbove.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slingshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TriggerPhysicsObject.cpp
)
