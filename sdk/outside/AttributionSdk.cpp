/*
 * Records the calls made to it and plays back one attribution answer. InitSdk names the receiving
 * object, and StartSdk builds the answer from settings and schedules its delivery.
 */
#include "sdk/outside/AttributionSdk.h"

#include "engine/core/GameObject.h"
#include "engine/storage/Settings.h"
#include "sdk/outside/Outside.h"

namespace Outside {

void AttributionSdk::InitSdk(const std::string& devKey, const std::string& appId, const std::string& receiverObject) {
    // The developer key is a credential: the trace only says whether one was given.
    Record("attribution", "initSDK", {{"appId", appId}, {"hasDevKey", !devKey.empty()}});
    receiver = receiverObject;
}

void AttributionSdk::SetCustomerUserId(const std::string& id) { Record("attribution", "setCustomerUserId", {{"id", id}}); }

void AttributionSdk::StartSdk() {
    Record("attribution", "startSDK");
    // Later starts are recorded but schedule no second answer. The flag is set before the delay is
    // checked, so a negative delay also rules out an answer from later calls until the statics are
    // reset.
    if (std::exchange(started, true)) return;
    const float delay = engine::Settings::GetFloat("outside.attribution.delay", 1.5f);
    if (delay < 0) return;
    nlohmann::json data{{"af_status", engine::Settings::GetString("outside.attribution.status", "Organic")}};
    for (const char* key : {"media_source", "campaign"}) {
        const std::string value = engine::Settings::GetString(std::string("outside.attribution.") + key);
        if (!value.empty()) data[key] = value;
    }
    // The text is fixed at start, but `receiver` is read on delivery, so an InitSdk call made
    // during the delay still decides who gets it.
    AfterRealSeconds(delay, [text = data.dump()] {
        Record("attribution", "conversionData", {{"data", text}});
        if (auto* target = engine::GameObject::Find(receiver)) {
            target->SendMessage("onConversionDataSuccess", text, engine::SendMessageOptions::DontRequireReceiver);
        }
    });
}

void AttributionSdk::SetAdditionalData(const std::map<std::string, std::string>& data) {
    Record("attribution", "setAdditionalData", {{"data", data}});
}

void AttributionSdk::UpdateServerUninstallToken(const std::string& token) {
    Record("attribution", "updateServerUninstallToken", {{"hasToken", !token.empty()}});
}

std::string AttributionSdk::GetAppsFlyerId() { return "local-attribution-id"; }

}  // namespace Outside
