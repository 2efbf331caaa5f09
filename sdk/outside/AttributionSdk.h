#pragma once
// Stand-in for the install-attribution SDK. After startSDK it answers the conversion request
// with a message "onConversionDataSuccess" (JSON text) to the receiver's scene object, after a
// delay in real seconds. What it answers comes from stored settings, so tests and tools can
// play any install: "outside.attribution.delay" (float, default 1.5; negative: never answers),
// "outside.attribution.status" (default "Organic"), "outside.attribution.media_source" and
// "outside.attribution.campaign" (default empty: left out). It only records; nothing leaves
// the process.

#include <map>
#include <string>

#include "engine/core/ClassState.h"

namespace Outside {

class AttributionSdk {
public:
    static void InitSdk(const std::string& devKey, const std::string& appId, const std::string& receiverObject);
    static void SetCustomerUserId(const std::string& id);
    static void StartSdk();
    static void SetAdditionalData(const std::map<std::string, std::string>& data);
    static void UpdateServerUninstallToken(const std::string& token);
    static std::string GetAppsFlyerId();

private:
    static inline std::string receiver;
    static inline bool started = false;
    static inline engine::ClassState resetStatics{[] {
        receiver.clear();
        started = false;
    }};
};

}  // namespace Outside
