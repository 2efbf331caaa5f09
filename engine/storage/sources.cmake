list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsSystem.cpp)
list(APPEND engine_LIBS PkgConfig::SQLITE3)
