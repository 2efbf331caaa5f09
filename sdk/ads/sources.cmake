list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AdParsing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdsServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BannerMechanism.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterstitialMechanism.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RewardedMechanism.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoRewardJudge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/huawei/HuaweiAdsComponent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/huawei/HuaweiAdsService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ironsource/IronSourceProvider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mopub/AdImpressionTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mopub/MoPubConfigurator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mopub/MoPubProvider.cpp
)
