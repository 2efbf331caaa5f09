#pragma once
// Stand-in for the native analytics layer. Every event and user property is appended as one
// JSON line to "analytics.jsonl" in the persistent data directory. When an address is
// configured (the local configuration's "analytics_url"), events also go to it in batches
// through the process's delivery queue (channel "analytics"), which keeps them across crashes
// and restarts until the server answered 2xx.
//
// Nothing is sent before the user answered analytics consent: until SetConsent the channel is
// held. Consent granted releases it, queued events included; consent denied deletes what waits
// and nothing is queued for sending while it stays denied (the local file still records).

#include <map>
#include <string>

#include "engine/core/ClassState.h"

namespace Outside {

class NativeAnalytics {
public:
    static constexpr const char* FileName = "analytics.jsonl";
    static constexpr const char* Channel = "analytics";
    static constexpr std::size_t BatchSize = 20;

    // The address events are posted to; empty sends nothing.
    static void Configure(const std::string& address);
    static void LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {});
    static void SetUserProperty(const std::string& name, const std::string& value);
    static void SetConsent(bool granted);
    // Answers with a message "AppInstanceIdReceived" to the scene object "FirebaseManager" at
    // the next frame.
    static void GetAppInstanceId();

private:
    enum class Consent { Unknown, Granted, Denied };
    static void Append(const std::string& line);
    static inline std::string address;
    static inline Consent consent = Consent::Unknown;
    static inline engine::ClassState resetStatics{[] {
        address.clear();
        consent = Consent::Unknown;
    }};
};

}  // namespace Outside
