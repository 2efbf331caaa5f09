list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsNetwork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsSettings.cpp
)
