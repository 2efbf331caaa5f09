list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConfigNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoutineHostService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdkConfiguration.cpp
)
