/*
 * Starts the attribution SDK and waits for its conversion answer. Initialize sets the SDK up,
 * starts a timeout and passes on the push token; the answer, a failure or the timeout then ends in
 * Received, which marks the data as present and raises the event that ads start-up listens for.
 * The two flags differ in use: answered_ silences the timeout, hasConversionData_ serves those who
 * ask after the event has been raised.
 */
#include "sdk/facade/AppsFlyerProvider.h"

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/storage/Settings.h"
#include "sdk/core/Core.h"
#include "sdk/facade/FirebaseBinding.h"
#include "sdk/outside/AttributionSdk.h"
#include "sdk/outside/CrashReporting.h"

using Quarrow::HyperCasual::AppsFlyerProvider;

// The callbacks are registered under these text names, so renaming one here cuts it off from the
// messages sent to it.
ENGINE_COMPONENT(AppsFlyerProvider, engine::Behaviour) {
    type.Field("hasGdprConsent", &AppsFlyerProvider::hasGdprConsent);
    type.Method("onConversionDataSuccess", &AppsFlyerProvider::onConversionDataSuccess);
    type.Method("onConversionDataFail", &AppsFlyerProvider::onConversionDataFail);
    type.Method("onAppOpenAttribution", &AppsFlyerProvider::onAppOpenAttribution);
    type.Method("onAppOpenAttributionFailure", &AppsFlyerProvider::onAppOpenAttributionFailure);
    type.Method("onInviteLinkGenerated", &AppsFlyerProvider::onInviteLinkGenerated);
    type.Method("onInviteLinkGeneratedFailure", &AppsFlyerProvider::onInviteLinkGeneratedFailure);
    type.Method("onOpenStoreLinkGenerated", &AppsFlyerProvider::onOpenStoreLinkGenerated);
}

namespace Quarrow::HyperCasual {

void AppsFlyerProvider::Initialize(const std::string& appId, const std::string& devKey) {
    engine::Debug::Log("START APPS FLYER INITIALIZE ");
    // The object's name tells the SDK where to send its callbacks.
    Outside::AttributionSdk::InitSdk(devKey, appId, gameObject()->name());
    const std::string instanceId = FirebaseBinding::GetAppInstanceId();
    // The id goes in before the SDK starts. It is empty until FirebaseManager has received it, and
    // then the SDK starts without one.
    if (!instanceId.empty()) Outside::AttributionSdk::SetCustomerUserId(instanceId);
    Outside::AttributionSdk::StartSdk();
    StartCoroutine(ConversionTimeoutRoutine());
    if (auto messaging = Lumenor::Core::GetService<Outside::IMessagingService>()) {
        if (!messaging->PushToken().empty()) {
            // A token that is already there is sent now; otherwise the subscription sends it when
            // it arrives.
            SetUninstallToken(messaging->PushToken());
        } else {
            messaging->TokenReceived().Add(this, &AppsFlyerProvider::SetUninstallToken);
        }
    }
    engine::Debug::Log("END APPS FLYER INITIALIZE ");
}

engine::Routine AppsFlyerProvider::ConversionTimeoutRoutine() {
    co_await engine::WaitForSecondsRealtime(ConversionTimeout);
    // The routine is not cancelled by an answer, so it checks the flag when it wakes.
    if (!answered_) onConversionDataFail("conversion data timed out");
}

void AppsFlyerProvider::SetUninstallToken(const std::string& token) {
    Outside::AttributionSdk::UpdateServerUninstallToken(token);
}

void AppsFlyerProvider::onConversionDataSuccess(std::string conversionData) {
    answered_ = true;
    // Unreadable text gives a discarded value, which is no object either. It is replaced by an
    // empty object, so no property is set but Received still runs and ads are not held up.
    auto data = nlohmann::json::parse(conversionData, nullptr, false);
    if (!data.is_object()) {
        engine::Debug::LogWarning("attribution: conversion data is not a JSON object");
        data = nlohmann::json::object();
    }
    // Indexing a non-const JSON object inserts a null for a missing key, so callers test contains
    // first. Texts come back bare, null as empty, and other values as JSON, so a campaign of 42
    // becomes "42".
    auto text = [&](const char* key) {
        const auto& v = data[key];
        return v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
    };
    if (data.contains("af_status")) {
        if (text("af_status") == "Non-organic" && data.contains("media_source")) {
            const std::string source = text("media_source");
            FirebaseBinding::SetProperty("ad_network", source);
            engine::Settings::SetString("KAVLO_ad_source", source);
        } else {
            FirebaseBinding::SetProperty("ad_network", "organic");
            engine::Settings::SetString("KAVLO_ad_source", "organic");
        }
    }
    if (data.contains("campaign")) FirebaseBinding::SetProperty("campaign", text("campaign"));
    Received();
}

void AppsFlyerProvider::onConversionDataFail(std::string error) {
    answered_ = true;
    engine::Debug::Log("onConversionDataFail: " + error);
    FirebaseBinding::SetProperty("ad_network", "unknown");
    Received();
}

void AppsFlyerProvider::Received() {
    // Set before the event, so a listener that asks HasConversionData already gets true.
    hasConversionData_ = true;
    ReceivedConversionData.Invoke();
}

void AppsFlyerProvider::onAppOpenAttribution(std::string attributionData) {
    engine::Debug::Log("onAppOpenAttribution: " + attributionData);
}
void AppsFlyerProvider::onAppOpenAttributionFailure(std::string error) {
    engine::Debug::Log("onAppOpenAttributionFailure: " + error);
}
void AppsFlyerProvider::onInviteLinkGenerated(std::string link) { engine::Debug::Log("onInviteLinkGenerated: " + link); }
void AppsFlyerProvider::onInviteLinkGeneratedFailure(std::string error) {
    engine::Debug::Log("onInviteLinkGeneratedFailure: " + error);
}
void AppsFlyerProvider::onOpenStoreLinkGenerated(std::string link) {
    engine::Debug::Log("onOpenStoreLinkGenerated: " + link);
}

}  // namespace Quarrow::HyperCasual
