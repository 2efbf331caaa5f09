list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ArcadeCarController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarDamageDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarDestruction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarExample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CarTyreMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Damage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeformedMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SteeringWheel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SteeringWheelRotateBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WheelMount.cpp
)
