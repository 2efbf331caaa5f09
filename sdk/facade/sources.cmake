list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnalyticsTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppsFlyerProvider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirebaseBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirebaseRemoteConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kavlo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mechanisms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoteDefaults.cpp)
list(APPEND sdk_LIBS PkgConfig::PLIST)
