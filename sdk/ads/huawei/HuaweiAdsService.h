#pragma once
// The store build's ad provider: a thin bridge to the store's native ads plug-in
// (HuaweiAdsPlugin on this platform). Every query and show goes straight to the plug-in; its
// notifications come back as engine messages to HuaweiAdsComponent on the plug-in's receiver
// object, which forwards them here. The service keeps only the reload delays (0.5 s, doubled
// after each failed load without limit, back to 0.5 s after a success) and a few switches. It
// is a plain object owned by the facade, not a component; its delayed loads run on the
// receiver component. Its ad unit ids come from the local configuration.
//
// The reward is the plug-in's decision (OnVideoRewarded, OnVideoCancelled), taken once per
// show (VideoRewardJudge): a doubled verdict or one after the first changes nothing, and a
// show the plug-in closes without any verdict counts as cancelled 1 s of real time after the
// close, so the game never waits for an outcome that does not come. A banner that finishes
// loading after the game hid it stays hidden until the next ShowBanner.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "sdk/ads/IAdsProvider.h"
#include "sdk/ads/VideoRewardJudge.h"

namespace Quarrow::TestAds {
class HuaweiAdsPlugin;
}

namespace Quarrow::HyperCasual {

class HuaweiAdsComponent;

class HuaweiAdsService : public IAdsProvider {
public:
    static constexpr float STARTING_INTERSTITIAL_LOAD_DELAY = 0.5f;
    static constexpr float STARTING_VIDEO_LOAD_DELAY = 0.5f;

    std::string javaClass;                                // the plug-in class
    Quarrow::TestAds::HuaweiAdsPlugin* javaObject = nullptr;  // its singleton
    std::string receiverObjectName;
    bool hasConsent = false;
    std::string interstitialId, videoId, bannerId;
    bool shouldAutoloadInterstitials = false;
    float interstitialLoadDelay = STARTING_INTERSTITIAL_LOAD_DELAY;
    float videoLoadDelay = STARTING_VIDEO_LOAD_DELAY;

    ~HuaweiAdsService() override;

    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    void SetConsent(bool consent) override;
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowAdWithLocation(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    bool IsVideoShowed() override;
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    // The plug-in's notifications, forwarded by the receiver component.
    void OnInterstitialLoadSucceeded();
    void OnInterstitialLoadFailed();
    void OnInterstitialOpened();
    void OnInterstitialClicked();
    void OnInterstitialClosed();
    void OnInterstitialFailed();
    void OnVideoLoadSucceeded();
    void OnVideoLoadFailed();
    void OnVideoOpened();
    void OnVideoClicked();
    void OnVideoClosed();
    void OnVideoFinished();
    void OnVideoCancelled();
    void OnVideoRewarded();
    void OnVideoFailed();
    void OnBannerLoadSucceeded();
    void OnBannerLoadFailed();
    void OnBannerOpened();
    void OnBannerClicked();
    void OnBannerClosed();
    void OnBannerFailed();

    HuaweiAdsComponent* receiver() const { return receiver_.get(); }

private:
    void ScheduleInterstitialLoad();
    void ScheduleVideoLoad();
    void Verdict(bool rewarded);

    engine::Ref<HuaweiAdsComponent> receiver_;
    VideoRewardJudge videos_;
    bool bannerWanted_ = false;
};

}  // namespace Quarrow::HyperCasual
