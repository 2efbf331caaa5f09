list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AspectFieldOfView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraOrbit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicCrashCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PostCrashCamera.cpp
)
