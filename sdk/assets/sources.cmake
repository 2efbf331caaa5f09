list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AssetFileDownloadRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetsSample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetsConfigNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetsRequestStatusCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetsResourcesLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetsService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetsUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoreWebClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDownloaderStatusCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDownloadRequest.cpp
)
list(APPEND sdk_LIBS PkgConfig::CURL)
