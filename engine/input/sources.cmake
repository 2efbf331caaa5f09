list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputRecording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputScript.cpp
)
