#pragma once
// An ad provider: one mediation SDK behind the calls and events the ad mechanisms use. The
// provider loads, shows and retries on its own; the mechanisms only ask whether an ad is ready,
// ask it to show one at a placement and listen to the outcome.

#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace Quarrow::HyperCasual {

class IAdsProvider {
public:
    virtual ~IAdsProvider() = default;

    engine::Event<> AdFailEvent;
    engine::Event<> EndOfAdEvent;
    engine::Event<> InterstitialCachedSuccessfulEvent;
    engine::Event<> InterstitialCachedFailEvent;
    engine::Event<std::string> InterstitialDisplayEvent;  // (placement)
    engine::Event<> InterstitialClickedEvent;
    engine::Event<> GetInterstitialRequestEvent;
    engine::Event<> VideoCachedSuccessfulEvent;
    engine::Event<> VideoCachedFailEvent;
    engine::Event<std::string> VideoDisplayEvent;  // (placement)
    engine::Event<> VideoSuccessEvent;
    engine::Event<std::string> VideoFailEvent;  // (placement)
    engine::Event<> VideoCaneceledEvent;
    engine::Event<> VideoClickEvent;
    engine::Event<> GetVideoRequestEvent;
    engine::Event<> BannerShowEvent;
    engine::Event<> BannerHideEvent;
    engine::Event<> BannerIsNotShownEvent;
    engine::Event<std::string> ClickOnBannerEvent;  // (network name)

    virtual void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) = 0;
    virtual void SetConsent(bool hasConsent) = 0;
    virtual void StartCachingInterstitial() = 0;
    virtual bool IsInterstitialReady(const std::string& placement) = 0;
    virtual void ShowAdWithLocation(const std::string& placement) = 0;
    virtual bool IsVideoAvailable(const std::string& placement) = 0;
    virtual bool IsVideoShowed() = 0;
    virtual void ShowVideo(const std::string& placement) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
};

}  // namespace Quarrow::HyperCasual
