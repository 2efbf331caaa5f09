list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AdFilters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdUnitControllerBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdUnitControllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetsDownloadManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrossPromoConfigNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrossPromoSample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrossPromoService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmbeddedSquare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpWaterfallsSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Targets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaterfallsAnswer.cpp
)
