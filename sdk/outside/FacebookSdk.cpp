/*
 * Records each call as a trace entry and completes initialisation one step later through
 * NextFrame.
 */
#include "sdk/outside/FacebookSdk.h"

#include "sdk/outside/Outside.h"

namespace Outside {

void FacebookSdk::Init(const std::string& appId, const std::string& locale, std::function<void()> onInitComplete) {
    Record("facebook", "init", {{"appId", appId}, {"locale", locale}});
    // The callback is deferred, so it does not run inside Init. `initialized` is set before it is
    // called, so code in the callback already sees true; an empty callback is allowed.
    NextFrame([done = std::move(onInitComplete)] {
        initialized = true;
        Record("facebook", "initComplete");
        if (done) done();
    });
}

void FacebookSdk::SetDataProcessingOptions(const std::vector<std::string>& options) {
    Record("facebook", "setDataProcessingOptions", {{"options", options}});
}

void FacebookSdk::SetAdvertiserTrackingEnabled(bool enabled) {
    Record("facebook", "setAdvertiserTrackingEnabled", {{"enabled", enabled}});
}

void FacebookSdk::LogAppEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    Record("facebook", "logAppEvent", {{"name", name}, {"parameters", parameters}});
}

}  // namespace Outside
