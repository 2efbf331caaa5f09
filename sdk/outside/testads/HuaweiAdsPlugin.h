#pragma once
// The store build's native ads plug-in ("com.quarrow.plugins.huawei.ads.HuaweiAds") on this
// platform, played by the test-ads network: a singleton with the plug-in's operations, no
// placements, answering with engine messages (one text argument, a JSON text nobody needs) to
// the scene object its class names in `receiverObjectName`. The plug-in decides the reward
// itself: a video watched to its end reports OnVideoRewarded (as the network's reward outcome
// says: doubled, late or missing are the faults tests use), one closed early OnVideoCancelled.
// Every call is an "outside" line of the trace (sdk "huawei-ads").

#include <string>

#include "sdk/outside/testads/TestAdsNetwork.h"

namespace Quarrow::TestAds {

class HuaweiAdsPlugin {
public:
    static constexpr const char* kClassName = "com.quarrow.plugins.huawei.ads.HuaweiAds";
    // The class's static field naming the receiver object.
    static constexpr const char* receiverObjectName = "HuaweiAdsReceiver";

    static HuaweiAdsPlugin& getInstance();

    void initialize(const std::string& interstitialId, const std::string& videoId, const std::string& bannerId);
    void setTestMode(bool testMode);
    void setConsent(bool consent);
    void loadInterstitial();
    bool isInterstitialLoaded() const;
    bool isInterstitialLoading() const;
    void showInterstitial();
    void loadRewardedVideo();
    bool isRewardedVideoLoaded() const;
    bool isRewardedVideoShown() const;
    void showRewardedVideo();
    void loadBanner();
    bool isBannerLoaded() const;
    void showBanner();
    void hideBanner();

    // What the plug-in was told (tests).
    bool initialized = false;
    bool testMode = false;
    bool consent = false;
    std::string interstitialId, videoId, bannerId;

    // The network's callbacks as the plug-in's notifications.
    static PluginDialect Dialect();
};

}  // namespace Quarrow::TestAds
