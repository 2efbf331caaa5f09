/*
 * Turns named engine messages with JSON payloads into typed ad events, and holds the table that
 * names those messages. A callback of the simulated network passes through the mapping in Dialect,
 * which picks a message name; the network later sends that name to the scene object, where the
 * handler registered under it parses the text and invokes the matching static event. The name in
 * the mapping, the registered name and the handler therefore have to agree. The component keeps no
 * state of its own, and its frame update is what makes the network deliver.
 */
#include "sdk/outside/testads/TestAdsManager.h"

#include <nlohmann/json.hpp>

#include "sdk/outside/testads/CallbackPayload.h"
#include "sdk/outside/testads/TestAdsNetwork.h"

namespace Quarrow::TestAds {

// Messages are addressed by these texts, so a handler missing from the list could not be reached
// by name even though it compiles. A new callback needs its line here as well as its case in
// Dialect.
ENGINE_COMPONENT(TestAdsManager, engine::Behaviour) {
    type.Method("EmitSdkInitializedEvent", &TestAdsManager::EmitSdkInitializedEvent);
    type.Method("EmitImpressionTrackedEvent", &TestAdsManager::EmitImpressionTrackedEvent);
    type.Method("EmitInterstitialLoadedEvent", &TestAdsManager::EmitInterstitialLoadedEvent);
    type.Method("EmitInterstitialFailedEvent", &TestAdsManager::EmitInterstitialFailedEvent);
    type.Method("EmitInterstitialShownEvent", &TestAdsManager::EmitInterstitialShownEvent);
    type.Method("EmitInterstitialClickedEvent", &TestAdsManager::EmitInterstitialClickedEvent);
    type.Method("EmitInterstitialDismissedEvent", &TestAdsManager::EmitInterstitialDismissedEvent);
    type.Method("EmitInterstitialExpiredEvent", &TestAdsManager::EmitInterstitialExpiredEvent);
    type.Method("EmitRewardedVideoLoadedEvent", &TestAdsManager::EmitRewardedVideoLoadedEvent);
    type.Method("EmitRewardedVideoFailedEvent", &TestAdsManager::EmitRewardedVideoFailedEvent);
    type.Method("EmitRewardedVideoFailedToPlayEvent", &TestAdsManager::EmitRewardedVideoFailedToPlayEvent);
    type.Method("EmitRewardedVideoShownEvent", &TestAdsManager::EmitRewardedVideoShownEvent);
    type.Method("EmitRewardedVideoReceivedRewardEvent", &TestAdsManager::EmitRewardedVideoReceivedRewardEvent);
    type.Method("EmitRewardedVideoClosedEvent", &TestAdsManager::EmitRewardedVideoClosedEvent);
    type.Method("EmitRewardedVideoExpiredEvent", &TestAdsManager::EmitRewardedVideoExpiredEvent);
    type.Method("EmitAdLoadedEvent", &TestAdsManager::EmitAdLoadedEvent);
    type.Method("EmitAdFailedEvent", &TestAdsManager::EmitAdFailedEvent);
    type.Method("EmitAdClickedEvent", &TestAdsManager::EmitAdClickedEvent);
}

namespace {
nlohmann::json ParseManagerPayload(const std::string& payload) { return ParsePayload(TestAdsManager::kObjectName, payload); }
constexpr auto Text = PayloadText;
constexpr auto Number = PayloadNumber;
// Passes on the unit id and drops the rest: a shown message with adUnitId "a1" and placement
// "menu" reaches listeners as just "a1".
void Unit(const engine::Event<std::string>& e, const std::string& payload) {
    e.Invoke(Text(ParseManagerPayload(payload), "adUnitId"));
}
// Both arguments are strings, so the compiler would not notice them swapped; listeners get the
// unit first, then the error. The placement that show failures carry is dropped.
void UnitError(const engine::Event<std::string, std::string>& e, const std::string& payload) {
    auto j = ParseManagerPayload(payload);
    e.Invoke(Text(j, "adUnitId"), Text(j, "error"));
}
}  // namespace

PluginDialect TestAdsManager::Dialect() {
    return {"MoPub", kObjectName, [](Callback callback, nlohmann::json&) -> std::string {
                switch (callback) {
                    case Callback::SdkInitialized: return "EmitSdkInitializedEvent";
                    case Callback::Impression: return "EmitImpressionTrackedEvent";
                    case Callback::InterstitialLoaded: return "EmitInterstitialLoadedEvent";
                    // The mediation SDK reports failed loads and failed shows alike.
                    case Callback::InterstitialLoadFailed:
                    // Listeners can tell the two apart by the error text alone, for example "no
                    // fill" from a load and "no ad loaded" from a show.
                    case Callback::InterstitialShowFailed: return "EmitInterstitialFailedEvent";
                    case Callback::InterstitialShown: return "EmitInterstitialShownEvent";
                    case Callback::InterstitialClicked: return "EmitInterstitialClickedEvent";
                    case Callback::InterstitialDismissed: return "EmitInterstitialDismissedEvent";
                    case Callback::RewardedLoaded: return "EmitRewardedVideoLoadedEvent";
                    case Callback::RewardedLoadFailed: return "EmitRewardedVideoFailedEvent";
                    case Callback::RewardedShown: return "EmitRewardedVideoShownEvent";
                    case Callback::RewardedShowFailed: return "EmitRewardedVideoFailedToPlayEvent";
                    case Callback::RewardedReward: return "EmitRewardedVideoReceivedRewardEvent";
                    case Callback::RewardedClosed: return "EmitRewardedVideoClosedEvent";
                    case Callback::BannerLoaded: return "EmitAdLoadedEvent";
                    case Callback::BannerLoadFailed: return "EmitAdFailedEvent";
                    case Callback::BannerClicked: return "EmitAdClickedEvent";
                    // An empty name means no message. A forfeited video thus shows itself to
                    // listeners as a closed event without a reward event.
                    case Callback::InterstitialShowSucceeded:
                    case Callback::RewardedStarted:
                    case Callback::RewardedFinished:
                    case Callback::RewardedForfeited: return {};
                }
                return {};
            }};
}

void TestAdsManager::Update() {
    TestAdsNetwork::Tick();
}

void TestAdsManager::EmitSdkInitializedEvent(std::string p) { Unit(OnSdkInitializedEvent, p); }
void TestAdsManager::EmitImpressionTrackedEvent(std::string p) {
    auto j = ParseManagerPayload(p);
    // The nested object goes out as JSON text, not as an object. If the key is absent listeners
    // get the text null, which still parses as JSON, instead of an empty string that would not.
    auto data = j.find("impressionData");
    OnImpressionTrackedEvent.Invoke(Text(j, "adUnitId"), data != j.end() ? data->dump() : "null");
}
// Can come again for a unit that is already filled, since the network answers a repeated request
// with the same callback.
void TestAdsManager::EmitInterstitialLoadedEvent(std::string p) { Unit(OnInterstitialLoadedEvent, p); }
void TestAdsManager::EmitInterstitialFailedEvent(std::string p) { UnitError(OnInterstitialFailedEvent, p); }
void TestAdsManager::EmitInterstitialShownEvent(std::string p) { Unit(OnInterstitialShownEvent, p); }
void TestAdsManager::EmitInterstitialClickedEvent(std::string p) { Unit(OnInterstitialClickedEvent, p); }
void TestAdsManager::EmitInterstitialDismissedEvent(std::string p) { Unit(OnInterstitialDismissedEvent, p); }
// No case in Dialect names this message or the rewarded video's expired one; they arrive when sent
// by name, as TestAdsNetwork::Deliver can do.
void TestAdsManager::EmitInterstitialExpiredEvent(std::string p) { Unit(OnInterstitialExpiredEvent, p); }
void TestAdsManager::EmitRewardedVideoLoadedEvent(std::string p) { Unit(OnRewardedVideoLoadedEvent, p); }
void TestAdsManager::EmitRewardedVideoFailedEvent(std::string p) { UnitError(OnRewardedVideoFailedEvent, p); }
void TestAdsManager::EmitRewardedVideoFailedToPlayEvent(std::string p) {
    UnitError(OnRewardedVideoFailedToPlayEvent, p);
}
void TestAdsManager::EmitRewardedVideoShownEvent(std::string p) { Unit(OnRewardedVideoShownEvent, p); }
// Whether this comes before or after the closed event, or twice, depends on the network's reward
// setting, so listeners cannot rely on the order.
void TestAdsManager::EmitRewardedVideoReceivedRewardEvent(std::string p) {
    auto j = ParseManagerPayload(p);
    OnRewardedVideoReceivedRewardEvent.Invoke(Text(j, "adUnitId"), Text(j, "label"), Number(j, "amount"));
}
void TestAdsManager::EmitRewardedVideoClosedEvent(std::string p) { Unit(OnRewardedVideoClosedEvent, p); }
void TestAdsManager::EmitRewardedVideoExpiredEvent(std::string p) { Unit(OnRewardedVideoExpiredEvent, p); }
void TestAdsManager::EmitAdLoadedEvent(std::string p) {
    auto j = ParseManagerPayload(p);
    OnAdLoadedEvent.Invoke(Text(j, "adUnitId"), Number(j, "height"));
}
void TestAdsManager::EmitAdFailedEvent(std::string p) { UnitError(OnAdFailedEvent, p); }
void TestAdsManager::EmitAdClickedEvent(std::string p) { Unit(OnAdClickedEvent, p); }

}  // namespace Quarrow::TestAds
