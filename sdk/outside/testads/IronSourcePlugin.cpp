/*
 * Plays a mediation SDK by recording its actions, keeping what it was told in one static State and
 * passing ad work to the test-ads network under unit ids built from the app key. Init stores that
 * key, registers the units and starts the first rewarded load, so it has to precede the load and
 * show calls. Answers travel the other way: Dialect() picks a message name and adjusts the
 * payload, and the IronSourceEvents object in the scene receives it. Consent, metadata and pause
 * state are kept for reading back and are not passed to the network here.
 */
#include "sdk/outside/testads/IronSourcePlugin.h"

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "sdk/outside/Outside.h"
#include "sdk/outside/testads/IronSourceEvents.h"

namespace Quarrow::TestAds {

namespace {

// One struct, so that the reset is a single assignment and a field added here is reset with the
// rest.
struct State {
    bool initialized = false;
    bool clientSideCallbacks = false;
    bool consent = false;
    bool paused = false;
    std::string appKey;
    std::map<std::string, std::string> metaData;
    std::map<std::string, std::string> segment;
};

// A function-local static is built on first use, so a call made during static initialisation
// cannot meet an unbuilt State.
State& S() {
    static State s;
    return s;
}
engine::ClassState resetIronSourceStatics{[] { S() = State(); }};

void RecordIronSourceCall(std::string_view call, nlohmann::json arguments = nlohmann::json::object()) {
    Outside::Record("ironsource", call, std::move(arguments));
}

// The SDK's answers go to its events object from the first call on.
void EnsureEventsObject() {
    // Replaces a dialect left by another plug-in, such as the Huawei one, and skips the call when
    // this one is already installed. It runs before the object check because the object may exist
    // while another dialect is active.
    if (TestAdsNetwork::dialect().receiver != IronSourceEvents::kObjectName) TestAdsNetwork::SpeakAs(IronSourcePlugin::Dialect());
    // Reuses an object of this name; creating one per call would leave several candidates for the
    // same message.
    if (engine::GameObject::Find(IronSourceEvents::kObjectName)) return;
    auto* go = engine::GameObject::Create(IronSourceEvents::kObjectName);
    go->AddComponent<IronSourceEvents>();
    // Callbacks may arrive after a scene change, and an object destroyed with its scene could not
    // receive them.
    engine::SceneManager::DontDestroyOnLoad(go);
}

// The network's impression record in this SDK's words.
nlohmann::json ImpressionData(const nlohmann::json& data) {
    // data has to be a JSON object for value() to work; a key missing from it becomes empty text,
    // or 0.0 for the revenue.
    const std::string format = data.value("adunit_format", "");
    // Only the exact texts "Banner" and "Rewarded Video" are told apart; any other format, or
    // none, becomes "interstitial".
    const char* unit = format == "Banner" ? "banner" : format == "Rewarded Video" ? "rewarded_video" : "interstitial";
    const std::string network = data.value("network_name", "");
    // A list of pairs that start with text becomes a JSON object, not an array. A network_name of
    // "Demo" gives ad_network "Demo" and instance_name "Demo (test)".
    return {{"auction_id", data.value("id", "")},
            {"ad_unit", unit},
            {"ad_network", network},
            {"instance_name", network + " (test)"},
            {"revenue", data.value("publisher_revenue", 0.0)},
            {"precision", data.value("precision", "")},
            {"country", "ZZ"}};
}

}  // namespace

// The app key "abc" gives "abc/rewarded" for the rewarded unit. Before Init the key is empty and
// the id is just "/rewarded", which is not the unit Init registers later.
std::string IronSourcePlugin::Unit(AdFormat format) {
    const char* kind = format == AdFormat::Banner ? "/banner" : format == AdFormat::Rewarded ? "/rewarded" : "/interstitial";
    return S().appKey + kind;
}

// The lambda gets the payload by reference and may edit it, which is how fields the network does
// not write reach the handlers.
PluginDialect IronSourcePlugin::Dialect() {
    return {"IronSource", IronSourceEvents::kObjectName, [](Callback callback, nlohmann::json& payload) -> std::string {
                switch (callback) {
                    case Callback::SdkInitialized: return {};
                    case Callback::Impression:
                        // The translated record replaces the network's under the same key, where
                        // EmitImpressionSuccess looks for it.
                        payload["impressionData"] = ImpressionData(payload.value("impressionData", nlohmann::json()));
                        return "EmitImpressionSuccess";
                    case Callback::InterstitialLoaded: return "EmitInterstitialReady";
                    case Callback::InterstitialLoadFailed: return "EmitInterstitialLoadFailed";
                    case Callback::InterstitialShown: return "EmitInterstitialOpened";
                    case Callback::InterstitialShowSucceeded: return "EmitInterstitialShowSucceeded";
                    case Callback::InterstitialShowFailed: return "EmitInterstitialShowFailed";
                    case Callback::InterstitialClicked: return "EmitInterstitialClicked";
                    case Callback::InterstitialDismissed: return "EmitInterstitialClosed";
                    // Loaded and load failed share one message with opposite flags. Its event
                    // carries only the flag, so subscribers do not see the error text of a failed
                    // rewarded load.
                    case Callback::RewardedLoaded:
                        payload["available"] = true;
                        return "EmitRewardedVideoAvailabilityChanged";
                    case Callback::RewardedLoadFailed:
                        payload["available"] = false;
                        return "EmitRewardedVideoAvailabilityChanged";
                    case Callback::RewardedShown: return "EmitRewardedVideoOpened";
                    case Callback::RewardedStarted: return "EmitRewardedVideoStarted";
                    case Callback::RewardedShowFailed: return "EmitRewardedVideoShowFailed";
                    case Callback::RewardedFinished: return "EmitRewardedVideoEnded";
                    case Callback::RewardedReward: return "EmitRewardedVideoRewarded";
                    case Callback::RewardedClosed: return "EmitRewardedVideoClosed";
                    // A forfeited reward has no message name here; subscribers can tell it only by
                    // RewardedVideoRewarded not arriving.
                    case Callback::RewardedForfeited: return {};
                    case Callback::BannerLoaded: return "EmitBannerLoaded";
                    case Callback::BannerLoadFailed: return "EmitBannerLoadFailed";
                    case Callback::BannerClicked: return "EmitBannerClicked";
                }
                return {};
            }};
}

void IronSourcePlugin::SetClientSideCallbacks(bool enabled) {
    RecordIronSourceCall("setClientSideCallbacks", {{"enabled", enabled}});
    S().clientSideCallbacks = enabled;
    EnsureEventsObject();
}

void IronSourcePlugin::Init(const std::string& appKey) {
    RecordIronSourceCall("init", {{"appKey", appKey}});
    auto& s = S();
    // A repeated Init is recorded but changes nothing, even with another key: after Init("a"),
    // Init("b") leaves the units under "a/".
    if (s.initialized) return;
    s.initialized = true;
    // Has to be stored before the Unit() calls below, which build their ids from it.
    s.appKey = appKey;
    // The receiver and the dialect must be in place before the SDK starts, or its first callbacks
    // could miss the events object.
    EnsureEventsObject();
    TestAdsNetwork::InitializeSdk({{"adUnitId", appKey}});
    const std::string rewarded = Unit(AdFormat::Rewarded);
    TestAdsNetwork::LoadPlugins(AdFormat::Rewarded, {rewarded});
    TestAdsNetwork::LoadPlugins(AdFormat::Interstitial, {Unit(AdFormat::Interstitial)});
    TestAdsNetwork::LoadPlugins(AdFormat::Banner, {Unit(AdFormat::Banner)});
    // Marks only the rewarded unit as self-loading; the other two wait for LoadInterstitial and
    // LoadBanner. The mark precedes the first request so that it already applies to that load.
    TestAdsNetwork::SetSelfLoading(rewarded);
    TestAdsNetwork::RequestRewardedVideo(rewarded);
}

void IronSourcePlugin::SetSegment(const std::map<std::string, std::string>& customProperties) {
    RecordIronSourceCall("setSegment", {{"customProperties", customProperties}});
    // Replaces the earlier segment as a whole, whereas SetMetaData overwrites one key and keeps
    // the others.
    S().segment = customProperties;
    // A segment may be set before Init, so the receiver for the answer below is ensured here as
    // well.
    EnsureEventsObject();
    // The SDK confirms the segment it took.
    TestAdsNetwork::Deliver("EmitSegmentReceived", {{"segment", nlohmann::json(customProperties).dump()}});
}

void IronSourcePlugin::SetConsent(bool consent) {
    RecordIronSourceCall("setConsent", {{"consent", consent}});
    S().consent = consent;
}

void IronSourcePlugin::SetMetaData(const std::string& key, const std::string& value) {
    RecordIronSourceCall("setMetaData", {{"key", key}, {"value", value}});
    S().metaData[key] = value;
}

void IronSourcePlugin::OnApplicationPause(bool paused) {
    RecordIronSourceCall("onApplicationPause", {{"paused", paused}});
    S().paused = paused;
}

void IronSourcePlugin::LoadInterstitial() {
    RecordIronSourceCall("loadInterstitial");
    TestAdsNetwork::RequestInterstitialAd(Unit(AdFormat::Interstitial));
}

bool IronSourcePlugin::IsInterstitialReady() {
    return TestAdsNetwork::IsInterstitialReady(Unit(AdFormat::Interstitial));
}

bool IronSourcePlugin::IsInterstitialPlacementCapped(const std::string& placement) {
    // Caps are looked up by placement name alone, for rewarded videos too. ShowInterstitial does
    // not consult them here, so a caller that honours caps asks first.
    return TestAdsNetwork::settings().IsCapped(placement);
}

void IronSourcePlugin::ShowInterstitial(const std::string& placement) {
    RecordIronSourceCall("showInterstitial", {{"placement", placement}});
    TestAdsNetwork::ShowInterstitialAd(Unit(AdFormat::Interstitial), placement);
}

bool IronSourcePlugin::IsRewardedVideoAvailable() {
    return TestAdsNetwork::HasRewardedVideo(Unit(AdFormat::Rewarded));
}

bool IronSourcePlugin::IsRewardedVideoPlacementCapped(const std::string& placement) {
    return TestAdsNetwork::settings().IsCapped(placement);
}

void IronSourcePlugin::ShowRewardedVideo(const std::string& placement) {
    RecordIronSourceCall("showRewardedVideo", {{"placement", placement}});
    // There is no matching load method: Init made the unit self-loading, and
    // IsRewardedVideoAvailable or the availability event tells when a video is ready.
    TestAdsNetwork::ShowRewardedVideo(Unit(AdFormat::Rewarded), placement);
}

// The parameters stay unnamed because each enum has a single value, which the trace line writes as
// fixed text. A second value would have to be read here.
void IronSourcePlugin::LoadBanner(BannerSize, BannerPosition) {
    RecordIronSourceCall("loadBanner", {{"size", "SMART"}, {"position", "BOTTOM"}});
    // Registers the unit again, so a load after DestroyBanner does not depend on the registration
    // made in Init.
    TestAdsNetwork::LoadPlugins(AdFormat::Banner, {Unit(AdFormat::Banner)});
    TestAdsNetwork::RequestBanner(Unit(AdFormat::Banner));
}

void IronSourcePlugin::DisplayBanner() {
    RecordIronSourceCall("displayBanner");
    // Passed on without checking for a loaded banner, and no message is sent from here, unlike
    // HuaweiAdsPlugin::showBanner.
    TestAdsNetwork::ShowBanner(Unit(AdFormat::Banner), true);
}

void IronSourcePlugin::HideBanner() {
    RecordIronSourceCall("hideBanner");
    TestAdsNetwork::ShowBanner(Unit(AdFormat::Banner), false);
}

void IronSourcePlugin::DestroyBanner() {
    RecordIronSourceCall("destroyBanner");
    TestAdsNetwork::DestroyBanner(Unit(AdFormat::Banner));
}

bool IronSourcePlugin::initialized() { return S().initialized; }
// The accessors that return references point into the shared State, so a later call or a reset
// changes what they read; copy the value to keep it.
const std::string& IronSourcePlugin::appKey() { return S().appKey; }
bool IronSourcePlugin::consent() { return S().consent; }
bool IronSourcePlugin::paused() { return S().paused; }
bool IronSourcePlugin::clientSideCallbacks() { return S().clientSideCallbacks; }
const std::map<std::string, std::string>& IronSourcePlugin::metaData() { return S().metaData; }
const std::map<std::string, std::string>& IronSourcePlugin::segment() { return S().segment; }

}  // namespace Quarrow::TestAds
