list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimatedProperty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimatorController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Animator.cpp
)
