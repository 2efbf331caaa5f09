list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/HttpClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeliveryQueue.cpp)
list(APPEND engine_LIBS PkgConfig::CURL PkgConfig::SQLITE3)
