list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Categories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultOutputConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineLogOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Logger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoggerConfiguratorConfigNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoggerConfiguratorOutputLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoggerConfiguratorService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageArgs.cpp
)
