list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AttributionSdk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CrashReporting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FacebookSdk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NativeAnalytics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NativeRemoteConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OverlayWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackageManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crosspromo/WebViewAds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/CallbackPayload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/HuaweiAdsPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/IronSourceEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/IronSourcePlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsNetwork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testads/TestAdsShowcase.cpp)
