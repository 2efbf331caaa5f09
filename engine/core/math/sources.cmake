# engine/core/math: value types and the shared random generator.
list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mathf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix4x4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quaternion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vector3.cpp)
