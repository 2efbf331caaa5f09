/*
 * Forwards ad operations to the shared test-ads network under three stored unit ids and translates
 * the network's callbacks into this plug-in's message names. initialize has to come first: it
 * installs the dialect, stores the ids the other calls pass on and registers the units. Loads and
 * shows return nothing; their outcome arrives as a message to the receiver object. The state lives
 * in one lazily created instance, which a class-state reset discards.
 */
#include "sdk/outside/testads/HuaweiAdsPlugin.h"

#include <optional>

#include "engine/core/ClassState.h"
#include "sdk/outside/Outside.h"

namespace Quarrow::TestAds {

namespace {

// The optional lets a reset destroy the plug-in and the next getInstance() build a fresh one, with
// initialized false and empty ids. A reference from getInstance() must therefore not be kept
// across a reset.
std::optional<HuaweiAdsPlugin>& Instance() {
    static std::optional<HuaweiAdsPlugin> instance;
    return instance;
}
engine::ClassState resetStatics{[] { Instance().reset(); }};

void Record(std::string_view call, nlohmann::json arguments = nlohmann::json::object()) {
    Outside::Record("huawei-ads", call, std::move(arguments));
}

// Banner opened and closed have no entry in the dialect's switch, so the plug-in sends these names
// itself, with an empty object as payload.
void Notify(const char* notification) {
    TestAdsNetwork::Deliver(notification, nlohmann::json::object());
}

}  // namespace

HuaweiAdsPlugin& HuaweiAdsPlugin::getInstance() {
    if (!Instance()) Instance().emplace();
    return *Instance();
}

PluginDialect HuaweiAdsPlugin::Dialect() {
    return {"Huawei", receiverObjectName, [](Callback callback, nlohmann::json&) -> std::string {
                switch (callback) {
                    case Callback::InterstitialLoaded: return "OnInterstitialLoadSucceeded";
                    case Callback::InterstitialLoadFailed: return "OnInterstitialLoadFailed";
                    case Callback::InterstitialShown: return "OnInterstitialOpened";
                    case Callback::InterstitialShowFailed: return "OnInterstitialFailed";
                    case Callback::InterstitialClicked: return "OnInterstitialClicked";
                    case Callback::InterstitialDismissed: return "OnInterstitialClosed";
                    case Callback::RewardedLoaded: return "OnVideoLoadSucceeded";
                    case Callback::RewardedLoadFailed: return "OnVideoLoadFailed";
                    case Callback::RewardedShown: return "OnVideoOpened";
                    case Callback::RewardedShowFailed: return "OnVideoFailed";
                    case Callback::RewardedFinished: return "OnVideoFinished";
                    case Callback::RewardedReward: return "OnVideoRewarded";
                    case Callback::RewardedClosed: return "OnVideoClosed";
                    case Callback::RewardedForfeited: return "OnVideoCancelled";
                    case Callback::BannerLoaded: return "OnBannerLoadSucceeded";
                    case Callback::BannerLoadFailed: return "OnBannerLoadFailed";
                    case Callback::BannerClicked: return "OnBannerClicked";
                    // These callbacks have no counterpart among the plug-in's notifications and
                    // yield an empty name. Listing them instead of writing a default lets a
                    // compiler's switch warning point out a Callback added later.
                    case Callback::SdkInitialized:
                    case Callback::Impression:
                    case Callback::InterstitialShowSucceeded:
                    case Callback::RewardedStarted: return {};
                }
                return {};
            }};
}

void HuaweiAdsPlugin::initialize(const std::string& interstitial, const std::string& video, const std::string& banner) {
    Record("initialize", {{"interstitialId", interstitial}, {"videoId", video}, {"bannerId", banner}});
    // Installed before the SDK start and the registrations below, so that whatever they report
    // already uses this plug-in's names and receiver.
    TestAdsNetwork::SpeakAs(Dialect());
    interstitialId = interstitial;
    videoId = video;
    bannerId = banner;
    // A repeated call stops here: the SDK start and the three registrations happen once per
    // instance, while the dialect and the ids above are refreshed.
    if (initialized) return;
    initialized = true;
    TestAdsNetwork::InitializeSdk({{"adUnitId", video}});
    TestAdsNetwork::LoadPlugins(AdFormat::Interstitial, {interstitialId});
    TestAdsNetwork::LoadPlugins(AdFormat::Rewarded, {videoId});
    TestAdsNetwork::LoadPlugins(AdFormat::Banner, {bannerId});
}

void HuaweiAdsPlugin::setTestMode(bool on) {
    Record("setTestMode", {{"testMode", on}});
    testMode = on;
}

void HuaweiAdsPlugin::setConsent(bool on) {
    Record("setConsent", {{"consent", on}});
    consent = on;
}

void HuaweiAdsPlugin::loadInterstitial() {
    Record("loadInterstitial");
    TestAdsNetwork::RequestInterstitialAd(interstitialId);
}

// The state queries add no Record line of their own, so polling them does not fill the trace.
bool HuaweiAdsPlugin::isInterstitialLoaded() const { return TestAdsNetwork::IsInterstitialReady(interstitialId); }
bool HuaweiAdsPlugin::isInterstitialLoading() const { return TestAdsNetwork::IsLoading(interstitialId); }

void HuaweiAdsPlugin::showInterstitial() {
    Record("showInterstitial");
    TestAdsNetwork::ShowInterstitialAd(interstitialId);
}

void HuaweiAdsPlugin::loadRewardedVideo() {
    Record("loadRewardedVideo");
    TestAdsNetwork::RequestRewardedVideo(videoId);
}

bool HuaweiAdsPlugin::isRewardedVideoLoaded() const { return TestAdsNetwork::HasRewardedVideo(videoId); }
// Asks by format and not by videoId, so the answer is not tied to this plug-in's unit.
bool HuaweiAdsPlugin::isRewardedVideoShown() const { return TestAdsNetwork::IsShowing(AdFormat::Rewarded); }

void HuaweiAdsPlugin::showRewardedVideo() {
    Record("showRewardedVideo");
    TestAdsNetwork::ShowRewardedVideo(videoId);
}

void HuaweiAdsPlugin::loadBanner() {
    Record("loadBanner");
    // Registers the unit again before the request, so a bannerId replaced by a later initialize is
    // known to the network too.
    TestAdsNetwork::LoadPlugins(AdFormat::Banner, {bannerId});
    TestAdsNetwork::RequestBanner(bannerId);
}

bool HuaweiAdsPlugin::isBannerLoaded() const { return TestAdsNetwork::IsBannerLoaded(bannerId); }

void HuaweiAdsPlugin::showBanner() {
    Record("showBanner");
    // Without a loaded banner the call ends after its trace line, and OnBannerOpened is not sent.
    if (!isBannerLoaded()) return;
    TestAdsNetwork::ShowBanner(bannerId, true);
    Notify("OnBannerOpened");
}

void HuaweiAdsPlugin::hideBanner() {
    Record("hideBanner");
    // Tests for a loaded banner, not a visible one: hiding a loaded banner that was not shown
    // still sends OnBannerClosed.
    if (!isBannerLoaded()) return;
    TestAdsNetwork::ShowBanner(bannerId, false);
    Notify("OnBannerClosed");
}

}  // namespace Quarrow::TestAds
