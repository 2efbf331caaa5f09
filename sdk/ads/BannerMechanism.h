#pragma once
// Keeps the bottom banner on screen while the game wants it and off screen while a full-screen
// ad shows. It rotates the banner every "BannerRefreshTime" seconds (20 by default) between the
// provider's banner and a cross-promotion banner ("VozoBannerInterval": every N-th banner of the
// run is a house banner; 0 means provider banners only), and keeps a provider banner from
// covering a house banner. One instance, reachable as BannerMechanism::Instance().

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Event.h"
#include "sdk/crosspromo/IAd.h"

namespace Quarrow::HyperCasual {

class IAdsProvider;

class BannerMechanism : public engine::Behaviour {
public:
    engine::Event<> BannerShown;
    // A second name for subscribing to BannerShown.
    engine::Event<>& BannerShowedEvent() { return BannerShown; }

    bool bannerOnScreen = false;
    bool bannerShouldBeShowed = false;
    int count = 0;
    int interval = 0;
    float timer = 0;
    float refreshTimer = 0;
    bool timerRunning = false;
    float vozoBannerTime = 0;
    bool vozoOnScreen = false;
    bool interstitialOnScreen = false;
    std::shared_ptr<Lumenor::CrossPromo::IAd> currentlyDisplayedCrossPromoBanner;

    static BannerMechanism* Instance() { return instance; }
    IAdsProvider* AdsProvider() const { return adsProvider; }
    void SetAdsProvider(IAdsProvider* provider);

    void ShowBanner();
    void HideBanner(bool userAction);
    void FullscreenAdShowed();
    void AfterFullscreenAd();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CatchBanner();
    void ReadRefreshTime();
    void ReadInterval();
    void ShowCrossPromoBanner();

    IAdsProvider* adsProvider = nullptr;  // owned by the facade's object, which outlives this
    engine::Subscription crossPromoShown_;
    engine::Subscription fullscreenEnded_[5];

    static inline BannerMechanism* instance = nullptr;
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};

}  // namespace Quarrow::HyperCasual
