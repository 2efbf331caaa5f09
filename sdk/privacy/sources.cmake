list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AdvertisingIdentifierPlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentConfigNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentDialogView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentSample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentStatusController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsentType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataServiceConsentStatusData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineAdvertisingIdentifierStatusData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivacyPolicyView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivacyPolicyViewConfigNode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivacyPopup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredSettingsConsentStatusData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemLocaleProvider.cpp
)
