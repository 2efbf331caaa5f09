/*
 * Runs interstitials, rewarded videos and a banner through the ironSource SDK. Requests go out as
 * static Sdk calls; answers come back through IronSourceEvents to the handlers wired up in
 * Subscribe, which update the state flags and raise the provider events the game listens to.
 * Initialize prepares the segment, the callbacks and the consent before it starts the SDK. A
 * video's outcome is not raised by its reward callback but by JudgeVideoEnd, one second after the
 * close. Several events and loads are put off to the end of the frame by routines on this
 * component.
 */
#include "sdk/ads/ironsource/IronSourceProvider.h"

#include <unistd.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/storage/Settings.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "sdk/facade/KavloVersion.h"
#include "sdk/facade/Mechanisms.h"
#include "sdk/outside/testads/IronSourceEvents.h"
#include "sdk/outside/testads/IronSourcePlugin.h"

namespace Quarrow::HyperCasual {

using Quarrow::TestAds::IronSourceEvents;
using Sdk = Quarrow::TestAds::IronSourcePlugin;

ENGINE_COMPONENT(IronSourceProvider, engine::Behaviour) {}

namespace {

void Log(const std::string& message) {
    engine::Debug::Log(message);
}

// Seven significant digits, as a single-precision value reads: 3 of 10 is "30", not
// "30.000002".
std::string Decimal(float value) {
    char text[32];
    // to_chars ignores the locale, so the decimal mark is a point on every device. It writes no
    // terminator, hence the string built from the range.
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string Without(std::string text, std::string_view characters) {
    // Removes each listed character wherever it stands: "my-ad_net" without "-_ " becomes
    // "myadnet".
    std::erase_if(text, [&](char c) { return characters.find(c) != std::string_view::npos; });
    return text;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: it would match at every position and the loop
    // would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

long long SystemMemoryMegabytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot tell, which gives 0 here. The cast comes before the
    // multiplication so that the byte count does not overflow where long has 32 bits: 1,048,576
    // pages of 4,096 bytes give 4096.
    return pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize / (1024 * 1024) : 0;
}
}  // namespace

// --- segment ---

float IronSourceProvider::GetVideoCancelPercent() {
    const int shown = engine::Settings::GetInt(VideoRewardJudge::ShowedVideoKey, 0);
    const int cancelled = engine::Settings::GetInt(VideoRewardJudge::CanceledVideoKey, 0);
    // Also guards the division below against zero shows. Counters that disagree, with more
    // cancelled than shown, are held at 100; otherwise 1 cancelled of 4 shown gives 25.
    if (shown < 1 || cancelled < 1) return 0;
    if (cancelled > shown) return 100;
    return static_cast<float>(cancelled) / static_cast<float>(shown) * 100.f;
}

std::map<std::string, std::string> IronSourceProvider::SegmentProperties() {
    std::map<std::string, std::string> properties;
    const std::string customName = AdsServices::GetRemoteParameter("ironsource_segment_custom_property_name");
    const std::string customValue = AdsServices::GetRemoteParameter("ironsource_segment_custom_property_value");
    // The remote property needs both a name and a value. It is written first, so a custom name
    // equal to one of the fixed keys that follow is overwritten by the fixed value.
    if (!customName.empty() && !customValue.empty()) properties[customName] = customValue;
    properties["CancelPercent"] = Decimal(GetVideoCancelPercent());
    properties["RAMMemory"] = std::to_string(SystemMemoryMegabytes());
    // Dots are spelled out, so a version such as 2.10.3 is sent as "2dot10dot3".
    properties["KavloVersion"] = Replaced(KavloVersion::Version, ".", "dot");
    if (engine::Settings::HasKey("KAVLO_ad_source"))
        properties["AdSource"] = Without(engine::Settings::GetString("KAVLO_ad_source"), "-_ ");
    // Without a WhitelistMechanism instance the answer is FALSE, not a missing property.
    const bool fbInstalled = WhitelistMechanism::instance && WhitelistMechanism::instance->IsFbInstalled();
    properties["FbInstalled"] = fbInstalled ? "TRUE" : "FALSE";
    return properties;
}

void IronSourceProvider::SetSegment() {
    Sdk::SetSegment(SegmentProperties());
}

void IronSourceProvider::OnSegmentReceived(std::string segment) {
    Log("IronSourceProvider :: onSegmentReceivedEvent :: " + segment);
}

// --- start-up and consent ---

void IronSourceProvider::Subscribe(bool on) {
    // Makes repeated calls harmless: handlers are not added a second time, and OnDestroy may call
    // this even if Initialize never ran.
    if (on == subscribed_) return;
    subscribed_ = on;
// One list serves both directions, so whatever is added is also removed. A new SDK event needs
// just one line below. SegmentReceived is not in the list; Initialize and OnDestroy handle it
// themselves.
#define CRASHCAR_SDK_CALLBACK(event, handler)                        \
    if (on) IronSourceEvents::event.Add(this, &IronSourceProvider::handler); \
    else IronSourceEvents::event.Remove(this, &IronSourceProvider::handler);
    CRASHCAR_SDK_CALLBACK(ImpressionSuccess, ImpressionSuccess)
    CRASHCAR_SDK_CALLBACK(RewardedVideoOpened, RewardedVideoAdOpenedEvent)
    CRASHCAR_SDK_CALLBACK(RewardedVideoRewarded, RewardedVideoAdRewardedEvent)
    CRASHCAR_SDK_CALLBACK(RewardedVideoClosed, RewardedVideoAdClosedEvent)
    CRASHCAR_SDK_CALLBACK(RewardedVideoAvailabilityChanged, VideoAvailabilityChangedEvent)
    CRASHCAR_SDK_CALLBACK(RewardedVideoStarted, VideoStartEvent)
    CRASHCAR_SDK_CALLBACK(RewardedVideoEnded, VideoEndEvent)
    CRASHCAR_SDK_CALLBACK(RewardedVideoShowFailed, RewardedVideoAdShowFailedEvent)
    CRASHCAR_SDK_CALLBACK(InterstitialReady, OnInterstitialAdReady)
    CRASHCAR_SDK_CALLBACK(InterstitialClosed, OnInterstitialAdClosed)
    CRASHCAR_SDK_CALLBACK(InterstitialOpened, OnInterstitialAdOpened)
    CRASHCAR_SDK_CALLBACK(InterstitialClicked, OnInterstitialAdClicked)
    CRASHCAR_SDK_CALLBACK(InterstitialShowFailed, OnInterstitialAdShowFailed)
    CRASHCAR_SDK_CALLBACK(InterstitialLoadFailed, OnInterstitialAdLoadFailed)
    CRASHCAR_SDK_CALLBACK(InterstitialShowSucceeded, OnInterstitialAdShowSucceeded)
    CRASHCAR_SDK_CALLBACK(BannerLoaded, BannerAdLoadedEvent)
    CRASHCAR_SDK_CALLBACK(BannerLoadFailed, BannerAdLoadFailedEvent)
    CRASHCAR_SDK_CALLBACK(BannerClicked, BannerAdClickedEvent)
    CRASHCAR_SDK_CALLBACK(BannerScreenPresented, BannerAdScreenPresentedEvent)
    CRASHCAR_SDK_CALLBACK(BannerScreenDismissed, BannerAdScreenDismissedEvent)
    CRASHCAR_SDK_CALLBACK(BannerLeftApplication, BannerAdLeftApplicationEvent)
#undef CRASHCAR_SDK_CALLBACK
}

void IronSourceProvider::OnDestroy() {
    // The events belong to IronSourceEvents and not to this component, so a handler left behind
    // would be called on a destroyed object.
    Subscribe(false);
    IronSourceEvents::SegmentReceived.Remove(this, &IronSourceProvider::OnSegmentReceived);
}

void IronSourceProvider::Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) {
    Log("START Init IronSource");
    auto* trackerObject = engine::GameObject::Create("AdImpressionTracker", transform());
    impressionTracker = trackerObject->AddComponent<AdImpressionTracker>();
    // The tracker learns the consent before it is initialized; later changes reach it through
    // SetConsent.
    impressionTracker->SetConsent(consent);
    impressionTracker->Initialize();

    // The segment is set before Sdk::Init, so that it is in place when the SDK starts.
    SetSegment();
    IronSourceEvents::SegmentReceived.Add(this, &IronSourceProvider::OnSegmentReceived);

    Sdk::SetClientSideCallbacks(true);
    // Subscribed before Sdk::Init, so events raised while the SDK starts are not lost.
    Subscribe(true);

    isBannerVisible = false;
    // Sends the consent stored so far to the SDK. A SetConsent call made before Initialize
    // therefore takes effect here.
    ChangeConsent(consent);

    // Only the first id is used, as the app key. An empty list still starts the SDK, with an empty
    // key.
    const std::string appKey = ids.empty() ? std::string() : ids[0];
    TraceAd("sdk_start", {{"mediation", AdMediationName}, {"appKey", appKey}});
    Sdk::Init(appKey);
    if (autoInterstitialCaching) StartCoroutine(LoadInterstitialAtEndOfFrame());
    Log("END Init IronSource");
}

void IronSourceProvider::SetConsent(bool hasConsent) {
    consent = hasConsent;
    // Before Initialize there is no tracker and the value is only kept. This method does not
    // inform the SDK; ChangeConsent does both.
    if (impressionTracker) impressionTracker->SetConsent(hasConsent);
}

void IronSourceProvider::ChangeConsent(bool changeConsent) {
    if (changeConsent)
        TraceAd("data_processing_options", {{"options", nlohmann::json::array()}, {"country", 0}, {"state", 0}});
    SetConsent(changeConsent);
    Sdk::SetConsent(changeConsent);
    // The flag has the opposite sense of consent: given consent sends "false", refused consent
    // sends "true".
    Sdk::SetMetaData("do_not_sell", changeConsent ? "false" : "true");
}

void IronSourceProvider::OnApplicationPause(bool isPaused) {
    Sdk::OnApplicationPause(isPaused);
}

engine::Routine IronSourceProvider::LoadInterstitialAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    LoadInterstitial();
}

// --- interstitials ---

void IronSourceProvider::LoadInterstitial() {
    // One request at a time. The flag is cleared by OnInterstitialAdReady or
    // OnInterstitialAdLoadFailed, and until one of them arrives further calls are dropped.
    if (whileCachingInterstitial) return;
    Log("IronSourceProvider :: LoadInterstitial");
    GetInterstitialRequestEvent.Invoke();
    // Set before the SDK call: if the answer came during that call and the flag were set
    // afterwards, it would stay set and block later loads.
    whileCachingInterstitial = true;
    TraceAd("request", {{"format", "interstitial"}, {"mediation", AdMediationName}});
    Sdk::LoadInterstitial();
}

void IronSourceProvider::OnInterstitialAdReady() {
    TraceAd("loaded", {{"format", "interstitial"}, {"mediation", AdMediationName}});
    whileCachingInterstitial = false;
    InterstitialCachedSuccessfulEvent.Invoke();
}

void IronSourceProvider::OnInterstitialAdLoadFailed(std::string error) {
    TraceAd("load_failed", {{"format", "interstitial"}, {"mediation", AdMediationName}, {"error", error}});
    whileCachingInterstitial = false;
    InterstitialCachedFailEvent.Invoke();
}

bool IronSourceProvider::IsInterstitialReady(const std::string& placement) {
    const bool ready = Sdk::IsInterstitialReady();
    if (ready && !Sdk::IsInterstitialPlacementCapped(placement)) return true;
    // The query has a side effect: when nothing is loaded it starts a load. An interstitial that
    // is ready but capped for this placement answers false without a new request.
    if (!ready) LoadInterstitial();
    return false;
}

void IronSourceProvider::StartCachingInterstitial() {
    if (!Sdk::IsInterstitialReady()) LoadInterstitial();
}

void IronSourceProvider::ShowAdWithLocation(const std::string& placement) {
    // isAdShow stays set from the request until the close or the show failure, so a second request
    // in between is ignored.
    if (isAdShow) return;
    if (!Sdk::IsInterstitialPlacementCapped(placement) && Sdk::IsInterstitialReady()) {
        // Remembered because the opened and closed callbacks carry no placement of their own.
        lastInterstitialPlacement = placement;
        isAdShow = true;
        TraceAd("show", {{"format", "interstitial"}, {"mediation", AdMediationName}, {"placement", placement}});
        Sdk::ShowInterstitial(placement);
        return;
    }
    LoadInterstitial();  // does nothing while one is loading
    isAdShow = false;
}

void IronSourceProvider::OnInterstitialAdOpened() {
    TraceAd("shown", {{"format", "interstitial"}, {"mediation", AdMediationName}, {"placement", lastInterstitialPlacement}});
    InterstitialDisplayEvent.Invoke(lastInterstitialPlacement);
}

void IronSourceProvider::OnInterstitialAdShowSucceeded() {}

void IronSourceProvider::OnInterstitialAdClicked() {
    Log("IronSourceProvider :: OnInterstitialAdClicked");
    TraceAd("clicked", {{"format", "interstitial"}, {"mediation", AdMediationName}});
    InterstitialClickedEvent.Invoke();
}

void IronSourceProvider::OnInterstitialAdClosed() {
    Log("IronSourceProvider :: OnInterstitialAdClosed");
    // Close and show failure share this flag: whichever comes first ends the show, and the other
    // is dropped. The game gets at most one of EndOfAdEvent and AdFailEvent per show.
    if (!isAdShow) return;
    TraceAd("closed", {{"format", "interstitial"}, {"mediation", AdMediationName}, {"placement", lastInterstitialPlacement}});
    // Cleared before the event, so that a listener may ask for another interstitial from inside
    // it.
    isAdShow = false;
    EndOfAdEvent.Invoke();
    LoadInterstitial();
}

void IronSourceProvider::OnInterstitialAdShowFailed(std::string error) {
    if (!isAdShow) return;
    TraceAd("show_failed", {{"format", "interstitial"}, {"mediation", AdMediationName}, {"error", error}});
    isAdShow = false;
    AdFailEvent.Invoke();
    LoadInterstitial();
}

// --- rewarded videos ---

void IronSourceProvider::VideoAvailabilityChangedEvent(bool available) {
    Log(std::string("IronSourceProvider :: VideoAvailabilityChangedEvent :: ") + (available ? "True" : "False"));
    // No code in this class requests a rewarded video; the SDK only reports when availability
    // changes, and a change to unavailable is passed on as a failed load.
    TraceAd(available ? "loaded" : "load_failed", {{"format", "rewarded"}, {"mediation", AdMediationName}});
    if (available) VideoCachedSuccessfulEvent.Invoke();
    else VideoCachedFailEvent.Invoke();
}

bool IronSourceProvider::IsVideoAvailable(const std::string& placement) {
    return Sdk::IsRewardedVideoAvailable() && !Sdk::IsRewardedVideoPlacementCapped(placement);
}

void IronSourceProvider::ShowVideo(const std::string& placement) {
    Log("IronSourceProvider :: ShowVideoForCoin :: " + placement);
    // Stored even when no video is available, since the failure raised below names this placement.
    lastRewardedPlacement = placement;
    if (!IsVideoAvailable(placement)) {
        Log("IronSourceProvider :: showRewardedVideo FAIL");
        TraceAd("show_failed", {{"format", "rewarded"}, {"placement", placement}, {"error", "no video available"}});
        // Put off to the end of the frame, so the caller has returned from ShowVideo before
        // VideoFailEvent arrives. The routine takes the placement by value and keeps its own copy
        // while it waits.
        StartCoroutine(RaiseVideoFailAtEndOfFrame(lastRewardedPlacement));
        return;
    }
    isVideoShowed = true;
    GetVideoRequestEvent.Invoke();
    wasRewarded = false;
    // The show is begun before the SDK is called, so that a callback arriving during the call
    // finds it.
    const int show = videos_.Begin();
    // Counted as shown in advance; RewardedVideoAdShowFailedEvent takes the one back if the video
    // fails to appear.
    VideoRewardJudge::CountShowed(1);
    TraceAd("show", {{"format", "rewarded"}, {"mediation", AdMediationName}, {"placement", placement}, {"show", show}});
    Sdk::ShowRewardedVideo(placement);
    Log("IronSourceProvider :: showRewardedVideo OK");
}

void IronSourceProvider::RewardedVideoAdOpenedEvent() {
    Log("IronSourceProvider :: RewardedVideoAdOpenedEvent");
    TraceAd("shown", {{"format", "rewarded"}, {"mediation", AdMediationName}, {"placement", lastRewardedPlacement}});
    VideoDisplayEvent.Invoke(lastRewardedPlacement);
}

void IronSourceProvider::RewardedVideoAdRewardedEvent(std::string placement) {
    Log("IronSourceProvider :: RewardedVideoAdRewardedEvent :: " + placement);
    // The reward is only recorded with the show. VideoSuccessEvent follows from JudgeVideoEnd, so
    // the game is told after the video has closed.
    const bool counts = videos_.Reward();
    TraceAd("reward", {{"mediation", AdMediationName}, {"placement", placement}, {"counted", counts},
                       {"show", videos_.current() ? videos_.current()->serial : 0}});
    if (counts) wasRewarded = true;
}

void IronSourceProvider::VideoStartEvent() { Log("IronSourceProvider :: VideoStartEvent"); }
void IronSourceProvider::VideoEndEvent() { Log("IronSourceProvider :: VideoEndEvent"); }

void IronSourceProvider::RewardedVideoAdClosedEvent() {
    Log("IronSourceProvider :: RewardedVideoAdClosedEvent");
    TraceAd("closed", {{"format", "rewarded"}, {"mediation", AdMediationName}, {"placement", lastRewardedPlacement}});
    auto show = videos_.Close();
    if (!show) return;  // a close without a show, or a second one
    isVideoShowed = false;
    StartCoroutine(JudgeVideoEnd(show));
}

engine::Routine IronSourceProvider::JudgeVideoEnd(std::shared_ptr<VideoRewardJudge::Show> show) {
    // The reward callback may come after the close, so the judgement waits one second. Real time
    // is used because game time may be slowed or stopped meanwhile. The routine's own shared
    // pointer keeps the show alive during the wait.
    co_await engine::WaitForSecondsRealtime(1);
    // Judged from the show itself and not from wasRewarded, which the next ShowVideo resets and
    // which could by then describe another video.
    const auto rewarded = VideoRewardJudge::Judge(*show);
    // An empty result means there is nothing to report for this show, so neither event is raised.
    if (!rewarded) co_return;
    TraceAd("judged", {{"mediation", AdMediationName}, {"show", show->serial}, {"rewarded", *rewarded}});
    if (*rewarded) {
        VideoSuccessEvent.Invoke();
    } else {
        VideoRewardJudge::CountCanceled();
        VideoCaneceledEvent.Invoke();
    }
}

void IronSourceProvider::RewardedVideoAdShowFailedEvent(std::string error) {
    Log("IronSourceProvider :: VideoFailEvent");
    TraceAd("show_failed", {{"format", "rewarded"}, {"mediation", AdMediationName}, {"error", error}});
    if (!videos_.Fail()) return;  // after the close, or a second one: the outcome is on its way
    isVideoShowed = false;
    // The game hears of the failure at the end of the frame, the same way as when ShowVideo finds
    // no video.
    StartCoroutine(RaiseVideoFailAtEndOfFrame(lastRewardedPlacement));
    VideoRewardJudge::CountShowed(-1);
}

engine::Routine IronSourceProvider::RaiseVideoFailAtEndOfFrame(std::string placement) {
    co_await engine::WaitForEndOfFrame();
    VideoFailEvent.Invoke(placement);
}

// --- banner ---

void IronSourceProvider::LoadBanner() {
    // Marks the load as running and any earlier banner as gone before the SDK is asked, so a
    // callback during the call finds the flags ready.
    isBannerCaching = true;
    isBannerCached = false;
    TraceAd("request", {{"format", "banner"}, {"mediation", AdMediationName}});
    Sdk::LoadBanner(Sdk::BannerSize::Smart, Sdk::BannerPosition::Bottom);
}

void IronSourceProvider::ShowBanner() {
    // A load already running is left to finish; BannerAdLoadedEvent then decides whether the
    // banner stays on screen.
    if (isBannerCaching) return;
    // bannerShowed records that the game wants a banner, while isBannerVisible tells whether one
    // is up. The wish is noted first because an uncached banner is only requested here and appears
    // later.
    bannerShowed = true;
    if (!isBannerCached) {
        LoadBanner();
        return;
    }
    isBannerVisible = true;
    TraceAd("banner_shown", {{"mediation", AdMediationName}});
    BannerShowEvent.Invoke();
    Sdk::DisplayBanner();
}

void IronSourceProvider::BannerAdLoadedEvent() {
    TraceAd("loaded", {{"format", "banner"}, {"mediation", AdMediationName}});
    BannerShowEvent.Invoke();
    isBannerCached = true;
    isBannerVisible = true;
    isBannerCaching = false;
    // HideBanner during the load has cleared the wish, so the banner is put away as soon as it
    // arrives.
    if (bannerShowed) BannerShowEvent.Invoke();
    else HideBannerNow();
}

void IronSourceProvider::HideBannerNow() {
    isBannerVisible = false;
    Sdk::HideBanner();
    TraceAd("banner_hidden", {{"mediation", AdMediationName}});
    // The flag and the SDK change at once, but listeners hear of it at the end of the frame, after
    // the current caller is done.
    StartCoroutine(RaiseBannerHideAtEndOfFrame());
}

engine::Routine IronSourceProvider::RaiseBannerHideAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    Log("IronSourceProvider OnBannerHide");
    BannerHideEvent.Invoke();
}

void IronSourceProvider::HideBanner() {
    // A loaded banner is hidden now. One still loading cannot be, so only the wish is dropped and
    // the loaded handler does the rest. With neither, nothing happens and no event is raised.
    if (isBannerCached && !isBannerCaching) HideBannerNow();
    else if (isBannerCaching) bannerShowed = false;
}

void IronSourceProvider::BannerAdLoadFailedEvent(std::string error) {
    TraceAd("load_failed", {{"format", "banner"}, {"mediation", AdMediationName}, {"error", error}});
    Sdk::DestroyBanner();
    isBannerCached = false;
    isBannerVisible = false;
    // Has to be cleared, because ShowBanner returns early while it is set and no new load could
    // start.
    isBannerCaching = false;
    BannerIsNotShownEvent.Invoke();
    if (bannerShowed) StartCoroutine(LoadBannerAtEndOfFrame());
}

engine::Routine IronSourceProvider::LoadBannerAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    // Checked again because a ShowBanner made since the failure, for instance by a listener of
    // BannerIsNotShownEvent, has already started a load; a second request is avoided.
    if (bannerShowed && !isBannerCaching) LoadBanner();
}

void IronSourceProvider::BannerAdClickedEvent() {
    TraceAd("clicked", {{"format", "banner"}, {"mediation", AdMediationName}});
    ClickOnBannerEvent.Invoke(AdMediationName);
}

// --- impressions ---

void IronSourceProvider::ImpressionSuccess(std::string impressionData) {
    // With exceptions switched off, broken text yields a discarded value, which is not an object;
    // valid JSON of another kind, such as an array, is turned away by the same test.
    auto data = nlohmann::json::parse(impressionData, nullptr, false);
    if (!data.is_object()) {
        engine::Debug::LogWarning("IronSourceProvider: impression without data");
        return;
    }
    auto text = [&](const char* key) {
        auto it = data.find(key);
        // A missing key and a value that is not a string both give empty text, so incomplete data
        // does not stop the report.
        return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::optional<double> revenue;
    // The tracker receives an empty optional when the revenue is missing or not a JSON number, and
    // can tell that from a real 0. The trace and the event below use 0 for both.
    if (auto it = data.find("revenue"); it != data.end() && it->is_number()) revenue = it->get<double>();
    // Only the exact text "TRUE" turns the tracker off; "true" does not. The switch leaves the
    // ad_impression event below unaffected.
    const bool send = AdsServices::GetParameter("KAVLO_DISABLE_SENDING_IMPRESSION_DATA_IS") != "TRUE";
    TraceAd("impression", {{"mediation", AdMediationName}, {"format", text("ad_unit")}, {"id", text("auction_id")},
                           {"revenue", revenue.value_or(0)}, {"sent", send}});
    if (send && impressionTracker) impressionTracker->TrackImpression(data, AdMediationName, revenue);
    AdsServices::SendEvent("ad_impression", {{"ad_platform", "ironSource"},
                                             {"ad_source", text("ad_network")},
                                             {"ad_format", text("ad_unit")},
                                             {"ad_unit_name", text("instance_name")},
                                             {"currency", "USD"},
                                             {"value", revenue.value_or(0)}});
}

}  // namespace Quarrow::HyperCasual
