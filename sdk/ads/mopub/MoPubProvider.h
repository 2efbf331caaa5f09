#pragma once
// The mediation provider: interstitials, rewarded videos and the bottom banner of three ad
// units over the mediation SDK's plug-in (on this platform the test-ads network), with load
// retries that wait 2 s longer after each failure in a row, the reward decision for finished
// videos, and impression reporting (analytics, attribution, the impression-data server).
//
// The reward decision: a video's close is judged one frame plus 1 s of real time later, so a
// reward the SDK reports up to about a second after the close still counts. Each show is
// judged once, on its own record (VideoRewardJudge).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "sdk/ads/IAdsProvider.h"
#include "sdk/ads/VideoRewardJudge.h"

namespace Quarrow::HyperCasual {

class AdImpressionTracker;

class MoPubProvider : public engine::Behaviour, public IAdsProvider {
public:
    static constexpr const char* AdMediationName = "MoPub";

    bool wasRewarded = false;  // the reward of the current video was reported
    bool isVideoShowed = false;
    bool isBannerCached = false;
    bool bannerShowed = false;
    bool isBannerCaching = false;
    bool consent = false;
    bool autoInterstitialCaching = true;
    bool isAdShow = false;
    bool whileCachingInterstitial = false;
    bool whileVideoCaching = false;
    std::string lastInterstitialPlacement;
    std::string lastRewardedPlacement;
    int videoFailCount = 0;
    int interstitialFailCoint = 0;
    std::string rewardedId, interstitialId, bannerId;
    engine::Ref<AdImpressionTracker> impressionTracker;

    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    void SetConsent(bool hasConsent) override;
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowAdWithLocation(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    bool IsVideoShowed() override { return isVideoShowed; }
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    void OnDestroy() override;

    // SDK callbacks.
    void OnSdkInitializedEvent(std::string adUnitId);
    void ImpressionTracked(std::string adUnitId, std::string impressionData);
    void RewardedVideoAdOpenedEvent(std::string adUnitId);
    void RewardedVideoAdRewardedEvent(std::string adUnitId, std::string label, float amount);
    void RewardedVideoAdClosedEvent(std::string adUnitId);
    void RewardedExpiredEvent(std::string adUnitId);
    void RewardedLoadedEvent(std::string adUnitId);
    void RewardedFailToLoadEvent(std::string adUnitId, std::string error);
    void OnRewardedFailEvent(std::string adUnitId, std::string error);
    void OnInterstitialAdReady(std::string adUnitId);
    void OnInterstitialAdClosed(std::string adUnitId);
    void OnInterstitialAdOpened(std::string adUnitId);
    void OnInterstitialAdClicked(std::string adUnitId);
    void OnInterstitialFailed(std::string adUnitId, std::string error);
    void OnInterstitialExpired(std::string adUnitId);
    void BannerAdLoadedEvent(std::string adUnitId, float height);
    void BannerAdLoadFailedEvent(std::string adUnitId, std::string error);
    void BannerAdClickedEvent(std::string adUnitId);

private:
    void LoadInterstitial();
    void LoadRewarded();
    void LoadBanner();
    void HideBannerNow();
    engine::Routine LoadAdAfterFail(bool isRewarded);
    engine::Routine LoadInterstitialAtEndOfFrame();
    engine::Routine JudgeVideoEnd(std::shared_ptr<VideoRewardJudge::Show> show);
    engine::Routine RaiseVideoFailAtEndOfFrame(std::string placement);
    engine::Routine RaiseBannerHideAtEndOfFrame();
    engine::Routine LoadBannerAtEndOfFrame();
    bool SdkReady() const;
    void Subscribe(bool on);

    VideoRewardJudge videos_;
    bool subscribed_ = false;
};

}  // namespace Quarrow::HyperCasual
