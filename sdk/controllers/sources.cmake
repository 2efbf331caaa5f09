list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BannerController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterstitialController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Placements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteParameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewardedController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedController.cpp)
