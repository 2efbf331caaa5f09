/*
 * Passes events, properties and consent on to the native analytics layer unless the device counts
 * as having no Google services. That decision is taken from the facade's configuration and cached
 * in hmsOnly, where -1 means undecided. The app-instance id comes back separately, through a
 * message to FirebaseManager.
 */
#include "sdk/facade/FirebaseBinding.h"

#include <algorithm>
#include <cctype>

#include "engine/core/TypeInfo.h"
#include "engine/storage/Settings.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/NativeAnalytics.h"

ENGINE_COMPONENT(Quarrow::HyperCasual::FirebaseManager, engine::Behaviour) {
    type.Method("AppInstanceIdReceived", &Quarrow::HyperCasual::FirebaseManager::AppInstanceIdReceived);
}

namespace Quarrow::HyperCasual {

bool FirebaseBinding::IsHmsOnly() {
    // Decided once the facade has read its configuration; until then no device counts as one.
    if (hmsOnly < 0 && !Kavlo::instance) return false;
    // The first call made while the facade exists fixes the answer, so the configuration must be
    // loaded before it; a lookup made earlier would give an empty text and cache 0. "True" and
    // "TRUE" both count.
    if (hmsOnly < 0) {
        std::string force = Kavlo::GetLocalParameter("FORCE_HMS");
        std::transform(force.begin(), force.end(), force.begin(), [](unsigned char c) { return std::tolower(c); });
        hmsOnly = force == "true" ? 1 : 0;
    }
    return hmsOnly == 1;
}

void FirebaseBinding::LogEvent(const std::string& eventName) { LogEvent(eventName, {}); }

void FirebaseBinding::LogEvent(const std::string& eventName, const std::map<std::string, std::string>& parameters) {
    if (IsHmsOnly()) return;
    Outside::NativeAnalytics::LogEvent(eventName, parameters);
}

void FirebaseBinding::LogEventOnce(const std::string& eventName) {
    const std::string key = "event_" + eventName + "_tracked";
    if (engine::Settings::GetInt(key, 0) != 0) return;
    // The mark is stored before the event is sent. For "no_tablet" the key is
    // "event_no_tablet_tracked".
    engine::Settings::SetInt(key, 1);
    LogEvent(eventName);
}

void FirebaseBinding::SetProperty(const std::string& propertyName, const std::string& propertyValue) {
    if (IsHmsOnly()) return;
    Outside::NativeAnalytics::SetUserProperty(propertyName, propertyValue);
}

void FirebaseBinding::SetConsent(bool hasConsent) {
    if (IsHmsOnly()) return;
    Outside::NativeAnalytics::SetConsent(hasConsent);
}

void FirebaseBinding::RequestAppInstanceId() {
    if (IsHmsOnly()) return;
    Outside::NativeAnalytics::GetAppInstanceId();
}

// Empty until the id has been received.
std::string FirebaseBinding::GetAppInstanceId() { return FirebaseManager::AppInstanceId; }

void FirebaseManager::AppInstanceIdReceived(std::string value) {
    AppInstanceId = std::move(value);
    hasAppInstanceId = true;
}

}  // namespace Quarrow::HyperCasual
