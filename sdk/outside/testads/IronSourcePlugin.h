#pragma once
// The second mediation SDK's plug-in on this platform, played by the test-ads network: the
// SDK's calls (start with an app key, segment, consent and metadata, interstitials and rewarded
// videos by placement with the SDK's placement caps, the bottom banner, pause notifications),
// answered through IronSourceEvents. The SDK loads its rewarded videos by itself from the
// start and after every show, and pushes their availability; interstitials and the banner load
// when asked. Every call is an "outside" line of the trace (sdk "ironsource").
//
// The three ad kinds are the network's ad units "<app key>/interstitial", "/rewarded" and
// "/banner".

#include <map>
#include <string>

#include "sdk/outside/testads/TestAdsNetwork.h"

namespace Quarrow::TestAds {

class IronSourcePlugin {
public:
    enum class BannerSize { Smart };
    enum class BannerPosition { Bottom };

    static void SetClientSideCallbacks(bool enabled);
    static void Init(const std::string& appKey);
    static void SetSegment(const std::map<std::string, std::string>& customProperties);
    static void SetConsent(bool consent);
    static void SetMetaData(const std::string& key, const std::string& value);
    static void OnApplicationPause(bool paused);

    static void LoadInterstitial();
    static bool IsInterstitialReady();
    static bool IsInterstitialPlacementCapped(const std::string& placement);
    static void ShowInterstitial(const std::string& placement);

    static bool IsRewardedVideoAvailable();
    static bool IsRewardedVideoPlacementCapped(const std::string& placement);
    static void ShowRewardedVideo(const std::string& placement);

    static void LoadBanner(BannerSize size, BannerPosition position);
    static void DisplayBanner();
    static void HideBanner();
    static void DestroyBanner();

    // What the SDK was told (tests and the debug screen read it).
    static bool initialized();
    static const std::string& appKey();
    static bool consent();
    static bool paused();
    static bool clientSideCallbacks();
    static const std::map<std::string, std::string>& metaData();
    static const std::map<std::string, std::string>& segment();

    // The network's callbacks as IronSourceEvents messages.
    static PluginDialect Dialect();
    static std::string Unit(AdFormat format);
};

}  // namespace Quarrow::TestAds
