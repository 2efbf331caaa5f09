list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AdvertisingIdentifierPlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentConfigNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentStatusController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataServiceConsentStatusData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineAdvertisingIdentifierStatusData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredSettingsConsentStatusData.cpp
)
