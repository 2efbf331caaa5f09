/*
 * Runs interstitials, rewarded videos and a banner over one mediation SDK and passes its callbacks
 * on as ad events. Initialize creates the impression tracker, subscribes and starts the SDK; the
 * first loads follow in OnSdkInitializedEvent, and before that the show methods return without
 * showing. A caching flag per format keeps loads from overlapping, and the SDK's callbacks clear
 * it. Interstitial callbacks use isAdShow to tell a show from a load, while a video's outcome
 * comes from VideoRewardJudge a second after its close. Failed interstitial and video loads are
 * retried with a growing delay.
 */
#include "sdk/ads/mopub/MoPubProvider.h"

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/storage/Settings.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "sdk/ads/mopub/MoPubConfigurator.h"
#include "sdk/outside/testads/TestAdsManager.h"
#include "sdk/outside/testads/TestAdsNetwork.h"

namespace Quarrow::HyperCasual {

using Quarrow::TestAds::AdFormat;
using Quarrow::TestAds::TestAdsManager;
using MoPubSdk = Quarrow::TestAds::TestAdsNetwork;

ENGINE_COMPONENT(MoPubProvider, engine::Behaviour) {}


bool MoPubProvider::SdkReady() const {
    return MoPubSdk::IsSdkInitialized();
}

void MoPubProvider::Subscribe(bool on) {
    // Makes a repeated call harmless: a second Subscribe(true) would otherwise add the handlers
    // again and each callback would run twice.
    if (on == subscribed_) return;
    subscribed_ = on;
// One list serves both directions, so a handler added here is also removed on destroy. The if/else
// reads the parameter named on, which ties the macro to this method.
#define CRASHCAR_SDK_CALLBACK(event, handler)                                  \
    if (on) TestAdsManager::event.Add(this, &MoPubProvider::handler); \
    else TestAdsManager::event.Remove(this, &MoPubProvider::handler);
    CRASHCAR_SDK_CALLBACK(OnSdkInitializedEvent, OnSdkInitializedEvent)
    CRASHCAR_SDK_CALLBACK(OnImpressionTrackedEvent, ImpressionTracked)
    CRASHCAR_SDK_CALLBACK(OnRewardedVideoShownEvent, RewardedVideoAdOpenedEvent)
    CRASHCAR_SDK_CALLBACK(OnRewardedVideoReceivedRewardEvent, RewardedVideoAdRewardedEvent)
    CRASHCAR_SDK_CALLBACK(OnRewardedVideoClosedEvent, RewardedVideoAdClosedEvent)
    CRASHCAR_SDK_CALLBACK(OnRewardedVideoExpiredEvent, RewardedExpiredEvent)
    CRASHCAR_SDK_CALLBACK(OnRewardedVideoLoadedEvent, RewardedLoadedEvent)
    CRASHCAR_SDK_CALLBACK(OnRewardedVideoFailedEvent, RewardedFailToLoadEvent)
    CRASHCAR_SDK_CALLBACK(OnRewardedVideoFailedToPlayEvent, OnRewardedFailEvent)
    CRASHCAR_SDK_CALLBACK(OnInterstitialLoadedEvent, OnInterstitialAdReady)
    CRASHCAR_SDK_CALLBACK(OnInterstitialDismissedEvent, OnInterstitialAdClosed)
    CRASHCAR_SDK_CALLBACK(OnInterstitialShownEvent, OnInterstitialAdOpened)
    CRASHCAR_SDK_CALLBACK(OnInterstitialClickedEvent, OnInterstitialAdClicked)
    CRASHCAR_SDK_CALLBACK(OnInterstitialFailedEvent, OnInterstitialFailed)
    CRASHCAR_SDK_CALLBACK(OnInterstitialExpiredEvent, OnInterstitialExpired)
    CRASHCAR_SDK_CALLBACK(OnAdLoadedEvent, BannerAdLoadedEvent)
    CRASHCAR_SDK_CALLBACK(OnAdFailedEvent, BannerAdLoadFailedEvent)
    CRASHCAR_SDK_CALLBACK(OnAdClickedEvent, BannerAdClickedEvent)
#undef CRASHCAR_SDK_CALLBACK
}

// The SDK's events are static and hold this object's pointer, so they would call into a destroyed
// provider if the handlers stayed.
void MoPubProvider::OnDestroy() {
    Subscribe(false);
}

void MoPubProvider::Initialize(const std::vector<std::string>& ids, bool autoCaching) {
    engine::Debug::Log("START Init MoPub");
    auto* trackerObject = engine::GameObject::Create("AdImpressionTracker", transform());
    impressionTracker = trackerObject->AddComponent<AdImpressionTracker>();
    // Consent goes in before Initialize, so the queue's hold already matches the player's answer
    // when the tracker moves its stored records.
    impressionTracker->SetConsent(consent);
    impressionTracker->Initialize();

    // The order of ids is fixed: rewarded, interstitial, banner. A shorter list leaves the
    // remaining units empty.
    rewardedId = ids.size() > 0 ? ids[0] : std::string();
    interstitialId = ids.size() > 1 ? ids[1] : std::string();
    bannerId = ids.size() > 2 ? ids[2] : std::string();
    autoInterstitialCaching = autoCaching;
    // Subscribing comes before InitializeSdk, so the initialized event is not missed even if it is
    // raised during that call.
    Subscribe(true);
    if (consent) TraceAd("data_processing_options", {{"options", nlohmann::json::array()}, {"country", 0}, {"state", 0}});
    AdsServices::StartAdRevenue();
    MoPubSdk::LoadPlugins(AdFormat::Banner, {bannerId});
    MoPubSdk::LoadPlugins(AdFormat::Interstitial, {interstitialId});
    MoPubSdk::LoadPlugins(AdFormat::Rewarded, {rewardedId});
    auto configuration = MoPubConfigurator::GetConfiguration(rewardedId);
    TraceAd("sdk_start", {{"configuration", configuration.ToJson()}});
    MoPubSdk::InitializeSdk(configuration.ToJson());
    engine::Debug::Log("END Init MoPub");
}

// Before Initialize there is no tracker yet; the value is kept in consent and handed over when the
// tracker is created.
void MoPubProvider::SetConsent(bool hasConsent) {
    consent = hasConsent;
    if (impressionTracker) impressionTracker->SetConsent(hasConsent);
}

void MoPubProvider::OnSdkInitializedEvent(std::string adUnitId) {
    TraceAd("sdk_initialized", {{"unit", adUnitId}});
    // Set before the requests below, so that the first loads already run under the player's
    // choice.
    MoPubSdk::SetPartnerConsent(consent);
    if (autoInterstitialCaching) StartCoroutine(LoadInterstitialAtEndOfFrame());
    LoadRewarded();
}

engine::Routine MoPubProvider::LoadInterstitialAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    LoadInterstitial();
}

// --- interstitials ---

void MoPubProvider::LoadInterstitial() {
    // Many paths end here (readiness queries, shows, closes, expiry, retries), so this check is
    // what keeps them down to one request at a time.
    if (!SdkReady() || whileCachingInterstitial) return;
    GetInterstitialRequestEvent.Invoke();
    // The flag is raised before the request, because a callback arriving during the call would
    // clear it first and leave it stuck at true.
    whileCachingInterstitial = true;
    TraceAd("request", {{"format", "interstitial"}, {"unit", interstitialId}});
    MoPubSdk::RequestInterstitialAd(interstitialId);
}

void MoPubProvider::OnInterstitialAdReady(std::string adUnitId) {
    TraceAd("loaded", {{"format", "interstitial"}, {"unit", adUnitId}});
    whileCachingInterstitial = false;
    // A successful load ends the series of failures, so the next failure is retried with no delay
    // again.
    interstitialFailCoint = 0;
    InterstitialCachedSuccessfulEvent.Invoke();
}

// Asking has a side effect: when nothing is loaded, the query starts a load and still answers
// false. Polling it is therefore enough to get an ad cached.
bool MoPubProvider::IsInterstitialReady(const std::string&) {
    if (!SdkReady()) return false;
    if (MoPubSdk::IsInterstitialReady(interstitialId)) return true;
    LoadInterstitial();
    return false;
}

void MoPubProvider::StartCachingInterstitial() {
    if (SdkReady() && !MoPubSdk::IsInterstitialReady(interstitialId)) LoadInterstitial();
}

// A call during a running show is ignored. With no ad loaded it only starts a load and raises no
// fail event, so a caller that has to know should ask IsInterstitialReady first.
void MoPubProvider::ShowAdWithLocation(const std::string& placement) {
    if (!SdkReady() || isAdShow) return;
    if (MoPubSdk::IsInterstitialReady(interstitialId)) {
        // Placement and isAdShow are set before the SDK call because the callbacks read them: the
        // opened handler reports the placement, and the closed and failed handlers branch on
        // isAdShow.
        lastInterstitialPlacement = placement;
        isAdShow = true;
        TraceAd("show", {{"format", "interstitial"}, {"unit", interstitialId}, {"placement", placement}});
        MoPubSdk::ShowInterstitialAd(interstitialId);
    } else {
        LoadInterstitial();
    }
}

void MoPubProvider::OnInterstitialAdOpened(std::string adUnitId) {
    TraceAd("shown", {{"format", "interstitial"}, {"unit", adUnitId}, {"placement", lastInterstitialPlacement}});
    InterstitialDisplayEvent.Invoke(lastInterstitialPlacement);
}

void MoPubProvider::OnInterstitialAdClicked(std::string adUnitId) {
    TraceAd("clicked", {{"format", "interstitial"}, {"unit", adUnitId}});
    InterstitialClickedEvent.Invoke();
}

void MoPubProvider::OnInterstitialExpired(std::string adUnitId) {
    TraceAd("expired", {{"format", "interstitial"}, {"unit", adUnitId}});
    // The expired ad is gone, and a flag still set would make LoadInterstitial return without
    // asking for a new one.
    whileCachingInterstitial = false;
    LoadInterstitial();
}

void MoPubProvider::OnInterstitialAdClosed(std::string adUnitId) {
    if (isAdShow) {
        TraceAd("closed", {{"format", "interstitial"}, {"unit", adUnitId}, {"placement", lastInterstitialPlacement}});
        // Cleared before EndOfAdEvent, so a listener that asks for another show is not turned away
        // by the isAdShow check.
        isAdShow = false;
        EndOfAdEvent.Invoke();
        LoadInterstitial();
    } else {
        // A close with no show running counts as a failed caching attempt, which frees the flag
        // for the next load.
        whileCachingInterstitial = false;
        InterstitialCachedFailEvent.Invoke();
    }
}

// The SDK reports load and show failures through the same event, and isAdShow decides which one it
// is. A failed show loads again at once; a failed load goes through the delayed retry.
void MoPubProvider::OnInterstitialFailed(std::string adUnitId, std::string error) {
    if (isAdShow) {
        TraceAd("show_failed", {{"format", "interstitial"}, {"unit", adUnitId}, {"error", error}});
        isAdShow = false;
        AdFailEvent.Invoke();
        LoadInterstitial();
    } else {
        TraceAd("load_failed", {{"format", "interstitial"}, {"unit", adUnitId}, {"error", error},
                                {"retryIn", 2 * interstitialFailCoint}});
        whileCachingInterstitial = false;
        InterstitialCachedFailEvent.Invoke();
        StartCoroutine(LoadAdAfterFail(false));
    }
}

// --- rewarded videos ---

void MoPubProvider::LoadRewarded() {
    if (!SdkReady() || whileVideoCaching) return;
    whileVideoCaching = true;
    TraceAd("request", {{"format", "rewarded"}, {"unit", rewardedId}});
    MoPubSdk::RequestRewardedVideo(rewardedId);
}

// Clearing the flag and the failure count together lets the next load start freely and its first
// retry come without delay.
void MoPubProvider::RewardedLoadedEvent(std::string adUnitId) {
    TraceAd("loaded", {{"format", "rewarded"}, {"unit", adUnitId}});
    whileVideoCaching = false;
    videoFailCount = 0;
    VideoCachedSuccessfulEvent.Invoke();
}

void MoPubProvider::RewardedFailToLoadEvent(std::string adUnitId, std::string error) {
    TraceAd("load_failed",
            {{"format", "rewarded"}, {"unit", adUnitId}, {"error", error}, {"retryIn", 2 * videoFailCount}});
    whileVideoCaching = false;
    VideoCachedFailEvent.Invoke();
    StartCoroutine(LoadAdAfterFail(true));
}

void MoPubProvider::RewardedExpiredEvent(std::string adUnitId) {
    TraceAd("expired", {{"format", "rewarded"}, {"unit", adUnitId}});
    whileVideoCaching = false;
    LoadRewarded();
}

bool MoPubProvider::IsVideoAvailable(const std::string&) {
    if (!SdkReady()) return false;
    if (MoPubSdk::HasRewardedVideo(rewardedId)) return true;
    // As with interstitials, the query itself starts the missing load; ShowVideo relies on this
    // when it finds no video.
    LoadRewarded();
    return false;
}

void MoPubProvider::ShowVideo(const std::string& placement) {
    if (!SdkReady()) return;
    // Stored before the availability check, since the failure path below reports this placement
    // too.
    lastRewardedPlacement = placement;
    if (!IsVideoAvailable(placement)) {
        TraceAd("show_failed", {{"format", "rewarded"}, {"placement", placement}, {"error", "no video loaded"}});
        // The failure is raised at the end of the frame, so the caller gets it after ShowVideo has
        // returned. No show has begun here, so the stored counts stay untouched.
        StartCoroutine(RaiseVideoFailAtEndOfFrame(lastRewardedPlacement));
        return;
    }
    isVideoShowed = true;
    GetVideoRequestEvent.Invoke();
    wasRewarded = false;
    // The show must exist in the judge before the SDK call, because the reward, close and fail
    // callbacks all refer to it. CountShowed(1) is taken back in OnRewardedFailEvent if the video
    // does not play.
    const int show = videos_.Begin();
    VideoRewardJudge::CountShowed(1);
    TraceAd("show", {{"format", "rewarded"}, {"unit", rewardedId}, {"placement", placement}, {"show", show}});
    MoPubSdk::ShowRewardedVideo(rewardedId);
}

void MoPubProvider::RewardedVideoAdOpenedEvent(std::string adUnitId) {
    TraceAd("shown", {{"format", "rewarded"}, {"unit", adUnitId}, {"placement", lastRewardedPlacement}});
    VideoDisplayEvent.Invoke(lastRewardedPlacement);
}

// The judge decides whether the reward belongs to a show that can still take it; one that does not
// count is traced but leaves wasRewarded alone. Serial 0 in the trace means there was no current
// show.
void MoPubProvider::RewardedVideoAdRewardedEvent(std::string adUnitId, std::string label, float amount) {
    const bool counts = videos_.Reward();
    TraceAd("reward", {{"unit", adUnitId}, {"label", label}, {"amount", amount}, {"counted", counts},
                       {"show", videos_.current() ? videos_.current()->serial : 0}});
    if (counts) wasRewarded = true;
}

void MoPubProvider::RewardedVideoAdClosedEvent(std::string adUnitId) {
    TraceAd("closed", {{"format", "rewarded"}, {"unit", adUnitId}, {"placement", lastRewardedPlacement}});
    auto show = videos_.Close();
    if (!show) return;  // a close without a show, or a second one
    isVideoShowed = false;
    StartCoroutine(JudgeVideoEnd(show));
}

// The show is passed by value as a shared pointer, so the coroutine keeps it alive and judges this
// very show even if another video starts during the wait. A reward 0.6 s after the close still
// counts; at 1.5 s the outcome has already been raised.
engine::Routine MoPubProvider::JudgeVideoEnd(std::shared_ptr<VideoRewardJudge::Show> show) {
    co_await engine::WaitForEndOfFrame();
    // The next video is requested before the one-second wait, so the judging does not delay the
    // caching.
    LoadRewarded();
    // Real time is used so that the outcome still arrives while the game's time scale is 0.
    co_await engine::WaitForSecondsRealtime(1);
    const auto rewarded = VideoRewardJudge::Judge(*show);
    // An empty result means there is no outcome to raise for this show, so neither event fires and
    // the canceled count stays as it is.
    if (!rewarded) co_return;
    TraceAd("judged", {{"show", show->serial}, {"rewarded", *rewarded}});
    if (*rewarded) {
        VideoSuccessEvent.Invoke();
    } else {
        VideoRewardJudge::CountCanceled();
        VideoCaneceledEvent.Invoke();
    }
}

// A show that failed is neither a success nor a cancel: it leaves the started count, so it does
// not weigh on the cancel percentage. No load starts here; IsVideoAvailable requests one when it
// next finds no video.
void MoPubProvider::OnRewardedFailEvent(std::string adUnitId, std::string error) {
    TraceAd("show_failed", {{"format", "rewarded"}, {"unit", adUnitId}, {"error", error}});
    // A failure after the close (or a second one) does not undo the outcome already on its way.
    if (!videos_.Fail()) return;
    isVideoShowed = false;
    VideoRewardJudge::CountShowed(-1);
    StartCoroutine(RaiseVideoFailAtEndOfFrame(lastRewardedPlacement));
}

// The placement is a copy, so a later ShowVideo that changes lastRewardedPlacement does not alter
// what this event reports.
engine::Routine MoPubProvider::RaiseVideoFailAtEndOfFrame(std::string placement) {
    co_await engine::WaitForEndOfFrame();
    VideoFailEvent.Invoke(placement);
}

// The delay is twice the failures counted so far: the first retry waits 0 s, the next ones 2 s, 4
// s and 6 s, until a successful load resets the count. There is no upper limit.
engine::Routine MoPubProvider::LoadAdAfterFail(bool isRewarded) {
    // A reference, so the increment after the wait reaches the member itself. It also picks up a
    // reset to 0 made by a load that succeeded in the meantime.
    int& count = isRewarded ? videoFailCount : interstitialFailCoint;
    co_await engine::WaitForSecondsRealtime(2.0 * count);
    ++count;
    if (isRewarded) LoadRewarded();
    else LoadInterstitial();
}

// --- banner ---

void MoPubProvider::LoadBanner() {
    isBannerCached = false;
    isBannerCaching = true;
    TraceAd("request", {{"format", "banner"}, {"unit", bannerId}});
    MoPubSdk::RequestBanner(bannerId);
}

void MoPubProvider::ShowBanner() {
    if (!SdkReady() || isBannerCaching) return;
    bannerShowed = true;
    // Nothing is cached yet, so the request is all that happens now; bannerShowed tells
    // BannerAdLoadedEvent and the failure handler that the banner is wanted.
    if (!isBannerCached) {
        LoadBanner();
        return;
    }
    TraceAd("banner_shown", {{"unit", bannerId}});
    BannerShowEvent.Invoke();
    MoPubSdk::ShowBanner(bannerId, true);
}

void MoPubProvider::BannerAdLoadedEvent(std::string adUnitId, float height) {
    TraceAd("loaded", {{"format", "banner"}, {"unit", adUnitId}, {"height", height}});
    BannerShowEvent.Invoke();
    isBannerCached = true;
    isBannerCaching = false;
    if (bannerShowed) BannerShowEvent.Invoke();
    else HideBannerNow();
}

void MoPubProvider::HideBannerNow() {
    if (!SdkReady()) return;
    MoPubSdk::ShowBanner(bannerId, false);
    TraceAd("banner_hidden", {{"unit", bannerId}});
    // Listeners hear of the hiding at the end of the frame, after the code that asked for it has
    // returned.
    StartCoroutine(RaiseBannerHideAtEndOfFrame());
}

engine::Routine MoPubProvider::RaiseBannerHideAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    BannerHideEvent.Invoke();
}

// While a banner is still loading there is nothing to hide, so only the wish is dropped:
// BannerAdLoadedEvent then hides the banner when it arrives, and a failed load is not repeated.
void MoPubProvider::HideBanner() {
    if (!SdkReady()) return;
    if (isBannerCached && !isBannerCaching) HideBannerNow();
    else if (isBannerCaching) bannerShowed = false;
}

void MoPubProvider::BannerAdLoadFailedEvent(std::string adUnitId, std::string error) {
    TraceAd("load_failed", {{"format", "banner"}, {"unit", adUnitId}, {"error", error}});
    // The failed banner is destroyed before the flags allow a new request for the unit.
    MoPubSdk::DestroyBanner(adUnitId);
    isBannerCached = false;
    isBannerCaching = false;
    BannerIsNotShownEvent.Invoke();
    // A retry follows only while the banner is wanted. It comes at the end of the frame, outside
    // the SDK's callback, and without the growing delay of the other formats.
    if (bannerShowed) StartCoroutine(LoadBannerAtEndOfFrame());
}

engine::Routine MoPubProvider::LoadBannerAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    // Checked again because ShowBanner may have started a load since the failure; a second request
    // would then overlap it.
    if (bannerShowed && !isBannerCaching) LoadBanner();
}

void MoPubProvider::BannerAdClickedEvent(std::string adUnitId) {
    TraceAd("clicked", {{"format", "banner"}, {"unit", adUnitId}});
    ClickOnBannerEvent.Invoke(AdMediationName);
}

// --- impressions ---

void MoPubProvider::ImpressionTracked(std::string adUnitId, std::string impressionData) {
    // With exceptions switched off, bad JSON gives a discarded value that fails the object check,
    // so one bad callback costs only its own impression.
    auto data = nlohmann::json::parse(impressionData, nullptr, false);
    if (!data.is_object()) {
        engine::Debug::LogWarning("MoPubProvider: impression without data for " + adUnitId);
        return;
    }
    // A missing or non-string field becomes an empty text, so partial data does not throw and is
    // still reported.
    auto text = [&](const char* key) {
        auto it = data.find(key);
        return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto revenueIt = data.find("publisher_revenue");
    std::optional<double> revenue;
    // Only a JSON number counts as revenue; the string "0.01" leaves it unset. The tracker then
    // adds nothing to the lifetime total, while the trace and the analytics event carry 0.
    if (revenueIt != data.end() && revenueIt->is_number()) revenue = revenueIt->get<double>();
    TraceAd("impression", {{"unit", adUnitId}, {"format", text("adunit_format")}, {"id", text("id")},
                           {"revenue", revenue.value_or(0)}});
    if (impressionTracker) impressionTracker->TrackImpression(data, AdMediationName, revenue);
    AdsServices::LogAdRevenue(data);
    AdsServices::SendEvent("ad_impression", {{"ad_platform", AdMediationName},
                                             {"ad_source", text("network_name")},
                                             {"ad_format", text("adunit_format")},
                                             {"ad_unit_name", text("adunit_name")},
                                             {"currency", text("currency")},
                                             {"value", revenue.value_or(0)}});
}

}  // namespace Quarrow::HyperCasual
