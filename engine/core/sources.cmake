include(${CMAKE_CURRENT_LIST_DIR}/math/sources.cmake)
list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Behaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Debug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Instantiate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Layers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeInfo.cpp
)
