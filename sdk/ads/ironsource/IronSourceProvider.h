#pragma once
// The second mediation provider: interstitials and rewarded videos by placement, with the SDK's
// own placement caps, and the bottom banner, over the second mediation SDK's plug-in (on this
// platform the test-ads network, IronSourcePlugin). The SDK loads rewarded videos by itself and
// pushes their availability; failed interstitial loads are reported, not retried (the next
// readiness query or show loads again). The player is described to the SDK as a segment with
// custom properties, among them the share of rewarded videos closed without the reward.
//
// The reward decision: a video's close is judged 1 s of real time later, so a reward the SDK
// reports up to a second after the close still counts; each show is judged once
// (VideoRewardJudge). Impressions go to the impression-data server's path for this mediation
// unless the remote switch "KAVLO_DISABLE_SENDING_IMPRESSION_DATA_IS" is "TRUE", and always to
// analytics as "ad_impression".

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "sdk/ads/IAdsProvider.h"
#include "sdk/ads/VideoRewardJudge.h"

namespace Quarrow::HyperCasual {

class AdImpressionTracker;

class IronSourceProvider : public engine::Behaviour, public IAdsProvider {
public:
    static constexpr const char* AdMediationName = "IronSource";

    bool wasRewarded = false;
    bool isVideoShowed = false;
    bool isBannerVisible = false;  // the banner view is displayed
    bool isBannerCached = false;
    bool bannerShowed = false;  // the banner is wanted on screen
    bool isBannerCaching = false;
    bool consent = false;
    bool isAdShow = false;
    bool whileCachingInterstitial = false;
    std::string lastInterstitialPlacement;
    std::string lastRewardedPlacement;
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
    bool IsBannerShowed() const { return isBannerVisible && isBannerCached; }

    void ChangeConsent(bool changeConsent);
    void OnApplicationPause(bool isPaused) override;
    void OnDestroy() override;

    // The segment's custom properties (see SetSegment).
    static std::map<std::string, std::string> SegmentProperties();
    // Rewarded videos closed without the reward, in percent of those started (stored counts).
    static float GetVideoCancelPercent();

    // SDK callbacks.
    void OnSegmentReceived(std::string segment);
    void ImpressionSuccess(std::string impressionData);
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdRewardedEvent(std::string placement);
    void RewardedVideoAdClosedEvent();
    void VideoAvailabilityChangedEvent(bool available);
    void VideoStartEvent();
    void VideoEndEvent();
    void RewardedVideoAdShowFailedEvent(std::string error);
    void OnInterstitialAdReady();
    void OnInterstitialAdClosed();
    void OnInterstitialAdOpened();
    void OnInterstitialAdClicked();
    void OnInterstitialAdShowFailed(std::string error);
    void OnInterstitialAdLoadFailed(std::string error);
    void OnInterstitialAdShowSucceeded();
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(std::string error);
    void BannerAdClickedEvent();
    void BannerAdScreenPresentedEvent() {}
    void BannerAdScreenDismissedEvent() {}
    void BannerAdLeftApplicationEvent() {}

private:
    void SetSegment();
    void LoadInterstitial();
    void LoadBanner();
    void HideBannerNow();
    engine::Routine LoadInterstitialAtEndOfFrame();
    engine::Routine JudgeVideoEnd(std::shared_ptr<VideoRewardJudge::Show> show);
    engine::Routine RaiseVideoFailAtEndOfFrame(std::string placement);
    engine::Routine RaiseBannerHideAtEndOfFrame();
    engine::Routine LoadBannerAtEndOfFrame();
    void Subscribe(bool on);

    VideoRewardJudge videos_;
    bool subscribed_ = false;
};

}  // namespace Quarrow::HyperCasual
