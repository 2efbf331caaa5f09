#pragma once
// Remote configuration: a thin bridge to the native remote-configuration class (a stand-in of
// ours, sdk/outside/NativeRemoteConfig.h). It starts the native side, asks it to fetch, copies
// the fetched pairs into a map of texts and announces the outcome through static events. Every
// value is text; readers parse it and fall back to their own defaults (RemoteDefaults.h).

#include <map>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Event.h"

namespace Quarrow::HyperCasual {

class FirebaseRemoteConfig : public engine::Behaviour {
public:
    static constexpr const char* NativeClassName = "com.quarrow.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig";
    static constexpr int MinimumFetchInterval = 3600;
    // The local configuration's address of the values (our stand-in's source).
    static constexpr const char* AddressKey = "remote_config_url";
    // ... and the longest a fetch may take, in seconds.
    static constexpr const char* TimeoutKey = "remote_config_timeout";

    static inline bool FirebaseConfigInitialized = false;
    static inline bool firebaseConfigReady = false;
    static inline bool firebaseConfigFetched = false;
    static inline FirebaseRemoteConfig* instance = nullptr;
    static inline engine::Event<> FirebaseRemoteConfigInitializedSuccessfulEvent;
    static inline engine::Event<> FirebaseRemoteConfigFetchedSuccessfulEvent;
    static inline engine::Event<> FirebaseRemoteConfigFetchedFailEvent;

    std::map<std::string, std::string> remoteConfigs;

    static void Initialize();
    void _Initialize(int minimumFetchInterval);
    static void FetchFirebaseRemoteConfig();
    void FetchRemoteConfig();
    void _FetchRemoteConfig();
    static std::string GetValueForKey(const std::string& key);
    static bool FirebaseConfigReady() { return firebaseConfigReady; }
    static bool FirebaseConfigFetched() { return firebaseConfigFetched; }

    // Native messages.
    void OnInitializeSucceeded();
    void ConfigInitialized(std::string message);
    void OnInitializeFailed();
    void ConfigLoadFailed(std::string message);
    void OnFetchFailed();
    void OnFetchSucceeded();
    void ConfigJsonReceiver(std::string json);

    void Awake() override;
    void OnDestroy() override;

private:
    void FetchSucceeded();
    void FetchFailed();
    bool hasNative_ = false;
    static inline engine::ClassState resetStatics{[] {
        FirebaseConfigInitialized = firebaseConfigReady = firebaseConfigFetched = false;
        instance = nullptr;
        FirebaseRemoteConfigInitializedSuccessfulEvent.Clear();
        FirebaseRemoteConfigFetchedSuccessfulEvent.Clear();
        FirebaseRemoteConfigFetchedFailEvent.Clear();
    }};
};

}  // namespace Quarrow::HyperCasual
