#pragma once
// The analytics event sink: events and user properties for the native analytics layer (a
// stand-in of ours, sdk/outside/NativeAnalytics.h). On a device without Google services every
// call is dropped, but one-time events are still marked as sent. `FirebaseManager` is the scene
// object that receives the analytics app-instance id.

#include <map>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"

namespace Quarrow::HyperCasual {

class FirebaseBinding {
public:
    static constexpr const char* FirebaseAnalyticsJavaClass = "com.quarrow.sdk.firebase.core.Analytics";

    static void LogEvent(const std::string& eventName);
    static void LogEvent(const std::string& eventName, const std::map<std::string, std::string>& parameters);
    // Logs the event once per install (stored "event_" + name + "_tracked").
    static void LogEventOnce(const std::string& eventName);
    static void SetProperty(const std::string& propertyName, const std::string& propertyValue);
    static void SetConsent(bool hasConsent);
    static void RequestAppInstanceId();
    static std::string GetAppInstanceId();
    // Nothing on this platform.
    static void InitializeConfig() {}
    static void FetchConfig() {}
    static void ManualRegisterNotification() {}

    // A device that has no Google services: the native utility's answer (never, on this
    // platform) or the local configuration's "FORCE_HMS" lower-cased "true"; computed once per
    // run, once the facade has started.
    static bool IsHmsOnly();

private:
    static inline int hmsOnly = -1;
    static inline engine::ClassState resetStatics{[] { hmsOnly = -1; }};
};

class FirebaseManager : public engine::Behaviour {
public:
    static inline std::string AppInstanceId;
    static inline bool hasAppInstanceId = false;
    void AppInstanceIdReceived(std::string value);

private:
    static inline engine::ClassState resetStatics{[] {
        AppInstanceId.clear();
        hasAppInstanceId = false;
    }};
};

}  // namespace Quarrow::HyperCasual
