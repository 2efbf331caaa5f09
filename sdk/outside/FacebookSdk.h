#pragma once
// Stand-in for the social network's SDK: initialisation (completed at the next frame's scene
// operations, as the real one answers later), tracking flags, data-processing options and app
// events. It only records; nothing leaves the process.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/ClassState.h"

namespace Outside {

class FacebookSdk {
public:
    static bool IsInitialized() { return initialized; }
    static void Init(const std::string& appId, const std::string& locale, std::function<void()> onInitComplete);
    static void SetDataProcessingOptions(const std::vector<std::string>& options);
    static void SetAdvertiserTrackingEnabled(bool enabled);
    static void LogAppEvent(const std::string& name, const std::map<std::string, std::string>& parameters);

private:
    static inline bool initialized = false;
    static inline engine::ClassState resetStatics{[] { initialized = false; }};
};

}  // namespace Outside
