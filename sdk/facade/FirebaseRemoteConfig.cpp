/*
 * Bridges the native remote configuration to a map of texts and a set of static events. Initialize
 * configures the native side, a fetch is asked for separately, and the native messages end in
 * FetchSucceeded or FetchFailed, which set the flags before they raise the event. The static entry
 * points work through instance, so the component must have awoken before they are called.
 */
#include "sdk/facade/FirebaseRemoteConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "sdk/facade/FirebaseBinding.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/facade/RemoteDefaults.h"
#include "sdk/outside/NativeRemoteConfig.h"

using Quarrow::HyperCasual::FirebaseRemoteConfig;

ENGINE_COMPONENT(FirebaseRemoteConfig, engine::Behaviour) {
    type.Method("OnInitializeSucceeded", &FirebaseRemoteConfig::OnInitializeSucceeded);
    type.Method("ConfigInitialized", &FirebaseRemoteConfig::ConfigInitialized);
    type.Method("OnInitializeFailed", &FirebaseRemoteConfig::OnInitializeFailed);
    type.Method("ConfigLoadFailed", &FirebaseRemoteConfig::ConfigLoadFailed);
    type.Method("OnFetchFailed", &FirebaseRemoteConfig::OnFetchFailed);
    type.Method("OnFetchSucceeded", &FirebaseRemoteConfig::OnFetchSucceeded);
    type.Method("ConfigJsonReceiver", &FirebaseRemoteConfig::ConfigJsonReceiver);
}

namespace Quarrow::HyperCasual {

void FirebaseRemoteConfig::Awake() { instance = this; }

void FirebaseRemoteConfig::OnDestroy() {
    // Compared first, so that an older component going away does not clear a newer one's
    // registration.
    if (instance == this) instance = nullptr;
}

void FirebaseRemoteConfig::Initialize() {
    // Set even when there is no instance; the facade reads it to avoid creating a second
    // component.
    FirebaseConfigInitialized = true;
    if (instance) instance->_Initialize(MinimumFetchInterval);
}

void FirebaseRemoteConfig::_Initialize(int minimumFetchInterval) {
    // Leaving here keeps hasNative_ false, which also turns later fetches into no-ops.
    if (FirebaseBinding::IsHmsOnly()) return;
    // The native class is ours and always present; its address comes from the local
    // configuration.
    auto& native = Outside::NativeRemoteConfig::getInstance();
    hasNative_ = true;
    // Address and timeout are handed over before the native side is initialized.
    native.setAddress(Kavlo::GetLocalParameter(AddressKey));
    // A missing or unreadable timeout leaves the native side's own value in place.
    if (auto timeout = RemoteValue::ParseFloat(Kavlo::GetLocalParameter(TimeoutKey))) native.setTimeout(*timeout);
    native.initialize(minimumFetchInterval);
}

void FirebaseRemoteConfig::FetchFirebaseRemoteConfig() {
    if (instance) instance->FetchRemoteConfig();
}

void FirebaseRemoteConfig::FetchRemoteConfig() { _FetchRemoteConfig(); }

void FirebaseRemoteConfig::_FetchRemoteConfig() {
    if (FirebaseBinding::IsHmsOnly() || !hasNative_) return;
    Outside::NativeRemoteConfig::getInstance().fetch();
}

std::string FirebaseRemoteConfig::GetValueForKey(const std::string& key) {
    // No component, an unknown key and a stored empty text all read as empty, so callers cannot
    // tell them apart.
    if (!instance) return {};
    auto it = instance->remoteConfigs.find(key);
    return it == instance->remoteConfigs.end() ? std::string() : it->second;
}

void FirebaseRemoteConfig::OnInitializeSucceeded() { FirebaseRemoteConfigInitializedSuccessfulEvent.Invoke(); }
void FirebaseRemoteConfig::ConfigInitialized(std::string) { OnInitializeSucceeded(); }
void FirebaseRemoteConfig::OnInitializeFailed() { FetchFailed(); }
void FirebaseRemoteConfig::ConfigLoadFailed(std::string) { FetchFailed(); }
void FirebaseRemoteConfig::OnFetchFailed() { FetchFailed(); }

void FirebaseRemoteConfig::OnFetchSucceeded() {
    // Cleared first, so keys that are gone from the new fetch do not linger. If a key comes twice,
    // the last pair wins.
    remoteConfigs.clear();
    for (const auto& pair : Outside::NativeRemoteConfig::getInstance().getRemoteConfigs()) {
        remoteConfigs[pair.key] = pair.value;
    }
    FetchSucceeded();
}

void FirebaseRemoteConfig::ConfigJsonReceiver(std::string json) {
    // An empty message skips the parsing: the present values stay and success is announced.
    if (!json.empty()) {
        std::vector<Outside::NativeRemoteConfig::Pair> pairs;
        std::string error;
        if (Outside::NativeRemoteConfig::ParseAnswer(json, pairs, error)) {
            // Built aside and swapped in whole, so values from an earlier delivery are not mixed
            // with the new ones.
            std::map<std::string, std::string> values;
            for (auto& p : pairs) values[p.key] = std::move(p.value);
            remoteConfigs = std::move(values);
        } else {
            // Text that is no JSON object is a failed delivery, not an empty one: the previous
            // values stay and the failure is announced as such.
            engine::Debug::LogWarning("remote configuration: " + error);
            FetchFailed();
            return;
        }
    }
    FetchSucceeded();
}

void FirebaseRemoteConfig::FetchSucceeded() {
    // Ready means that some delivery has succeeded, and a later failure does not take it back.
    firebaseConfigReady = true;
    firebaseConfigFetched = true;
    engine::Trace::Write("remote_config", {{"fetched", true}, {"keys", remoteConfigs.size()}});
    FirebaseRemoteConfigFetchedSuccessfulEvent.Invoke();
}

void FirebaseRemoteConfig::FetchFailed() {
    // Fetched means that an attempt has ended, well or badly. Ads start-up waits on this flag, so
    // a failure must set it too.
    firebaseConfigFetched = true;
    engine::Trace::Write("remote_config", {{"fetched", false}});
    FirebaseRemoteConfigFetchedFailEvent.Invoke();
}

}  // namespace Quarrow::HyperCasual
