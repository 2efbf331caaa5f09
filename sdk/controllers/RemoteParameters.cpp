#include "sdk/controllers/RemoteParameters.h"

#include "sdk/facade/FirebaseRemoteConfig.h"
#include "sdk/facade/RemoteDefaults.h"

using Code::KavloControllers::RemoteParameters;
using Quarrow::HyperCasual::FirebaseRemoteConfig;
using Quarrow::HyperCasual::RemoteValue;

ENGINE_COMPONENT(RemoteParameters, engine::Behaviour) {}

namespace Code::KavloControllers {

bool RemoteParameters::IsRemoteConfigReady() {
    return isFirebaseRemoteConfigReady && FirebaseRemoteConfig::FirebaseConfigReady();
}

std::string RemoteParameters::GetRemoteParameter(const std::string& key) {
    return IsRemoteConfigReady() ? FirebaseRemoteConfig::GetValueForKey(key) : std::string();
}

bool RemoteParameters::GetParameter(const std::string& key, bool defaultValue) {
    return RemoteValue::ParseBool(GetRemoteParameter(key)).value_or(defaultValue);
}

int RemoteParameters::GetParameter(const std::string& key, int defaultValue) {
    return RemoteValue::ParseInt(GetRemoteParameter(key)).value_or(defaultValue);
}

float RemoteParameters::GetParameter(const std::string& key, float defaultValue) {
    return RemoteValue::ParseFloat(GetRemoteParameter(key)).value_or(defaultValue);
}

std::string RemoteParameters::GetParameter(const std::string& key, const std::string& defaultValue) {
    std::string value = GetRemoteParameter(key);
    return value.empty() ? defaultValue : value;
}

void RemoteParameters::Start() {
    // The handler stays for the whole run: every successful fetch announces fresh values. It is
    // subscribed also when a fetch already ended, so that values which arrive only after a first
    // failed fetch (no network at launch) still reach the readers that wait for the news.
    Subscribe(FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent,
              &RemoteParameters::OnFetchSucceeded);
    if (FirebaseRemoteConfig::FirebaseConfigFetched()) OnFetchSucceeded();
}

void RemoteParameters::OnFetchSucceeded() {
    isFirebaseRemoteConfigReady = true;
    onRemoteConfigFetched.Invoke();
}

}  // namespace Code::KavloControllers
