/*
 * Connects the game's ad calls to the native ads plug-in and turns the plug-in's notifications
 * back into provider events. Initialize has to come first: it looks up the plug-in singleton and
 * the scene object that receives its messages, and until then queries answer false and a video
 * request fails at once. Scheduled loads run as delayed routines on the receiver; a success resets
 * the delay, a failure doubles it. A video show is opened in ShowVideo and settled by a verdict, a
 * failure or a check one second after its close, with videos_ holding the state those steps share.
 */
#include "sdk/ads/huawei/HuaweiAdsService.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/huawei/HuaweiAdsComponent.h"
#include "sdk/outside/testads/HuaweiAdsPlugin.h"

namespace Quarrow::HyperCasual {

using Quarrow::TestAds::HuaweiAdsPlugin;

namespace {
constexpr const char* kName = "HuaweiAdsService";

void Log(const char* operation) {
    engine::Debug::Log(std::string(kName) + "::" + operation);
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
}  // namespace

HuaweiAdsService::~HuaweiAdsService() {
    // The component holds a raw pointer back to this service, so it must be cleared before the
    // service goes. It is left alone if another service has since claimed the same component in
    // its own Initialize.
    if (auto* component = receiver_.get(); component && component->Service == this) component->Service = nullptr;
}

void HuaweiAdsService::Initialize(const std::vector<std::string>&, bool autoInterstitialCaching) {
    Log("Initialize");
    shouldAutoloadInterstitials = autoInterstitialCaching;
    javaClass = HuaweiAdsPlugin::kClassName;
    javaObject = &HuaweiAdsPlugin::getInstance();
    receiverObjectName = HuaweiAdsPlugin::receiverObjectName;
    // An object or component that already carries the expected name and type is reused. Only an
    // object created here is marked to survive scene loads.
    auto* object = engine::GameObject::Find(receiverObjectName);
    if (!object) {
        object = engine::GameObject::Create(receiverObjectName);
        engine::SceneManager::DontDestroyOnLoad(object);
    }
    auto* component = object->GetComponent<HuaweiAdsComponent>();
    if (!component) component = object->AddComponent<HuaweiAdsComponent>();
    // Linked before the plug-in is started below, so a notification sent during start-up already
    // finds its service.
    component->Service = this;
    receiver_ = component;

    interstitialId = AdsServices::GetLocalParameter("HUAWEI_ADS_INTERSTITIAL_ID");
    videoId = AdsServices::GetLocalParameter("HUAWEI_ADS_VIDEO_ID");
    bannerId = AdsServices::GetLocalParameter("HUAWEI_ADS_BANNER_ID");
    TraceAd("sdk_start", {{"mediation", "Huawei"},
                          {"interstitialId", interstitialId},
                          {"videoId", videoId},
                          {"bannerId", bannerId}});
    javaObject->initialize(interstitialId, videoId, bannerId);
    // The comparison ignores case: "True" and "TRUE" switch test mode on, while any other text,
    // such as "1" or "yes", leaves it off.
    javaObject->setTestMode(Lower(AdsServices::GetLocalParameter("HUAWEI_ADS_TEST_MODE")) == "true");
    javaObject->setConsent(hasConsent);
    // The first loads are scheduled whatever autoInterstitialCaching says; that flag governs the
    // interstitial reloads after a close or a failed load.
    ScheduleInterstitialLoad();
    ScheduleVideoLoad();
}

void HuaweiAdsService::SetConsent(bool consent) {
    Log("SetConsent");
    // Only stored here. Initialize is what hands the value to the plug-in, so consent has to be
    // set before that call to take part in start-up.
    hasConsent = consent;
}

// --- loads ---

void HuaweiAdsService::ScheduleInterstitialLoad() {
    // Does nothing before Initialize, once the receiver is gone, or while an interstitial is
    // already waiting to be shown.
    if (!javaObject || !receiver_ || javaObject->isInterstitialLoaded()) return;
    TraceAd("load_scheduled", {{"format", "interstitial"}, {"mediation", "Huawei"}, {"in", interstitialLoadDelay}});
    // The action gets the service from the receiver when the delay ends instead of capturing
    // `this`, so a service destroyed meanwhile is not touched.
    receiver_->After(interstitialLoadDelay, [](HuaweiAdsService& s) { s.javaObject->loadInterstitial(); });
}

void HuaweiAdsService::ScheduleVideoLoad() {
    if (!javaObject || !receiver_ || javaObject->isRewardedVideoLoaded()) return;
    TraceAd("load_scheduled", {{"format", "rewarded"}, {"mediation", "Huawei"}, {"in", videoLoadDelay}});
    receiver_->After(videoLoadDelay, [](HuaweiAdsService& s) { s.javaObject->loadRewardedVideo(); });
}

// --- queries and shows ---

bool HuaweiAdsService::IsInterstitialReady(const std::string&) {
    Log("IsInterstitialReady");
    return javaObject && javaObject->isInterstitialLoaded();
}

void HuaweiAdsService::StartCachingInterstitial() {
    Log("StartCachingInterstitial");
    if (javaObject) javaObject->loadInterstitial();
}

void HuaweiAdsService::ShowAdWithLocation(const std::string& placement) {
    Log("ShowAdWithLocation");
    if (!javaObject) return;
    if (javaObject->isInterstitialLoaded()) {
        TraceAd("show", {{"format", "interstitial"}, {"mediation", "Huawei"}, {"placement", placement}});
        javaObject->showInterstitial();
    } else if (!javaObject->isInterstitialLoading()) {
        // Nothing is shown on this path and no event is raised for the request; it only makes sure
        // that a load is under way for a later call.
        javaObject->loadInterstitial();
    }
}

bool HuaweiAdsService::IsVideoAvailable(const std::string&) {
    Log("IsVideoAvailable");
    return javaObject && javaObject->isRewardedVideoLoaded();
}

bool HuaweiAdsService::IsVideoShowed() {
    Log("IsVideoShowed");
    return javaObject && javaObject->isRewardedVideoShown();
}

void HuaweiAdsService::ShowVideo(const std::string& placement) {
    Log("ShowVideo");
    // The failure is raised inside this call, before it returns, and no show is begun, so no
    // verdict is expected afterwards.
    if (!javaObject || !javaObject->isRewardedVideoLoaded()) {
        TraceAd("show_failed", {{"format", "rewarded"}, {"placement", placement}, {"error", "no video loaded"}});
        VideoFailEvent.Invoke(videoId);
        return;
    }
    // Begun before the plug-in is called, so that a notification arriving during the call already
    // has a show to belong to.
    const int show = videos_.Begin();
    TraceAd("show", {{"format", "rewarded"}, {"mediation", "Huawei"}, {"placement", placement}, {"show", show}});
    javaObject->showRewardedVideo();
}

void HuaweiAdsService::ShowBanner() {
    Log("ShowBanner");
    if (!javaObject) return;
    // Records the wish before loading: when the load succeeds, OnBannerLoadSucceeded reads it and
    // calls ShowBanner again, which then takes the loaded branch.
    bannerWanted_ = true;
    if (javaObject->isBannerLoaded()) javaObject->showBanner();
    else javaObject->loadBanner();
}

void HuaweiAdsService::HideBanner() {
    Log("HideBanner");
    bannerWanted_ = false;
    if (javaObject) javaObject->hideBanner();
}

// --- notifications ---

void HuaweiAdsService::OnInterstitialLoadSucceeded() {
    interstitialLoadDelay = STARTING_INTERSTITIAL_LOAD_DELAY;
    InterstitialCachedSuccessfulEvent.Invoke();
}

void HuaweiAdsService::OnInterstitialLoadFailed() {
    InterstitialCachedFailEvent.Invoke();
    // Doubled before the next try is scheduled, so the new delay applies to it at once: from 0.5
    // s, the first failure waits 1 s, the second 2 s, the third 4 s.
    interstitialLoadDelay *= 2;
    if (shouldAutoloadInterstitials) ScheduleInterstitialLoad();
}

void HuaweiAdsService::OnInterstitialOpened() { InterstitialDisplayEvent.Invoke(interstitialId); }
void HuaweiAdsService::OnInterstitialClicked() { InterstitialClickedEvent.Invoke(); }

void HuaweiAdsService::OnInterstitialClosed() {
    EndOfAdEvent.Invoke();
    if (shouldAutoloadInterstitials) ScheduleInterstitialLoad();
}

void HuaweiAdsService::OnInterstitialFailed() { AdFailEvent.Invoke(); }

void HuaweiAdsService::OnVideoLoadSucceeded() {
    videoLoadDelay = STARTING_VIDEO_LOAD_DELAY;
    VideoCachedSuccessfulEvent.Invoke();
}

void HuaweiAdsService::OnVideoLoadFailed() {
    VideoCachedFailEvent.Invoke();
    videoLoadDelay *= 2;
    ScheduleVideoLoad();
}

void HuaweiAdsService::OnVideoOpened() { VideoDisplayEvent.Invoke(videoId); }
void HuaweiAdsService::OnVideoClicked() { VideoClickEvent.Invoke(); }

void HuaweiAdsService::OnVideoClosed() {
    // Comes before the check for a show, so the next video is loaded even when this close matches
    // none.
    ScheduleVideoLoad();
    auto show = videos_.Close();
    if (!show || !receiver_) return;
    // A close the plug-in gave no verdict for: cancelled, once it had a second to send one.
    receiver_->After(1, [show](HuaweiAdsService& s) {
        // An empty optional does not equal one holding false, so both "already settled" and
        // "rewarded" fall through without an event.
        if (VideoRewardJudge::Judge(*show) == std::optional<bool>(false)) {
            TraceAd("judged", {{"mediation", "Huawei"}, {"show", show->serial}, {"rewarded", false}, {"verdict", "none"}});
            s.VideoCaneceledEvent.Invoke();
        }
    });
}

// Reaching the end of the video settles nothing; the outcome comes from the verdict or from the
// check after the close.
void HuaweiAdsService::OnVideoFinished() {}

void HuaweiAdsService::Verdict(bool rewarded) {
    // Read before the verdict is applied, so the trace names the show it was offered to; 0 means
    // there was none.
    const int serial = videos_.current() ? videos_.current()->serial : 0;
    const auto outcome = videos_.Verdict(rewarded);
    TraceAd(outcome ? "judged" : "verdict_ignored", {{"mediation", "Huawei"}, {"show", serial}, {"rewarded", rewarded}});
    // An empty outcome means the verdict was not accepted, and it is only traced. This keeps a
    // repeated notification from paying a reward twice.
    if (!outcome) return;
    if (*outcome) VideoSuccessEvent.Invoke();
    else VideoCaneceledEvent.Invoke();
}

void HuaweiAdsService::OnVideoCancelled() { Verdict(false); }
void HuaweiAdsService::OnVideoRewarded() { Verdict(true); }

void HuaweiAdsService::OnVideoFailed() {
    // A failure ends the show it belongs to; one after its close or its verdict is stray.
    if (!videos_.Fail()) return;
    VideoFailEvent.Invoke(videoId);
}

void HuaweiAdsService::OnBannerLoadSucceeded() {
    // Hidden while it loaded (a full-screen ad came up, say): it waits for the next ShowBanner.
    if (bannerWanted_) ShowBanner();
    else if (javaObject) javaObject->hideBanner();
}
void HuaweiAdsService::OnBannerLoadFailed() {}
void HuaweiAdsService::OnBannerOpened() { BannerShowEvent.Invoke(); }
void HuaweiAdsService::OnBannerClicked() { ClickOnBannerEvent.Invoke(bannerId); }
void HuaweiAdsService::OnBannerClosed() { BannerHideEvent.Invoke(); }
void HuaweiAdsService::OnBannerFailed() { BannerIsNotShownEvent.Invoke(); }

}  // namespace Quarrow::HyperCasual
