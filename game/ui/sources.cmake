list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AndroidSpecificUI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SortOrder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFlash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIBaseCurrencyDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIBaseScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIBaseScreenEx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIButtonLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UICarDamageMoneyDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UILevelShopItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UILevelShopScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIParticleBurst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIRecolorableUpgrade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIUpgrade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIVehicleShopItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIVehicleShopScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIVehicleUnlockScreen.cpp
)
