list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GarageManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Upgrade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpgradeManager.cpp
)
list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VehicleUnlock.cpp
)
