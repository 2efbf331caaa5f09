#pragma once
// What the ad code needs from the rest of the SDK, in one place: configuration values (remote
// value first, then the local configuration), the remote fetch notification, the analytics
// sink, the attribution SDK's device id and ad-revenue module, the conversion-value reporter,
// the cross-promotion service and the facade's ad outcome events. The facade binds these at
// start-up; until then (and in tests that bind only what they use) every call answers empty,
// logs nothing and the events never fire, so the mechanisms and the provider run on their own.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/ClassState.h"
#include "engine/core/Event.h"
#include "sdk/crosspromo/IAd.h"

namespace Quarrow::HyperCasual {

struct AdsServices {
    std::function<std::string(std::string_view key)> getParameter;        // remote, else local
    std::function<std::string(std::string_view key)> getRemoteParameter;  // remote only
    std::function<std::string(std::string_view key)> getLocalParameter;   // local only
    std::function<void(const std::string& name, const nlohmann::json& parameters)> sendEvent;
    std::function<void(const std::string& name)> sendEventOnce;  // at most once per install
    std::function<std::string()> attributionDeviceId;
    std::function<void()> startAdRevenue;
    // The impression record as the SDK reported it.
    std::function<void(const nlohmann::json& impression)> logAdRevenue;
    std::function<void(double lifetimeRevenue)> updateConversionValue;
    std::function<std::shared_ptr<Lumenor::CrossPromo::IAd>(Lumenor::CrossPromo::AdUnit)> getCrossPromoAd;

    static AdsServices& Current();
    static void Bind(AdsServices services);

    static std::string GetParameter(std::string_view key);
    static std::string GetRemoteParameter(std::string_view key);
    static std::string GetLocalParameter(std::string_view key);
    static void SendEvent(const std::string& name, const nlohmann::json& parameters = nlohmann::json::object());
    static void SendEventOnce(const std::string& name);
    static std::shared_ptr<Lumenor::CrossPromo::IAd> GetCrossPromoAd(Lumenor::CrossPromo::AdUnit unit);

    // Raised by the remote-configuration bridge after every successful fetch.
    static inline engine::Event<> RemoteFetchSucceeded;
    // The facade's outcome events of full-screen ads (the banner comes back after them).
    static inline engine::Event<> InterstitialCloseEvent;
    static inline engine::Event<> InterstitialFailEvent;
    static inline engine::Event<> VideoCancelEvent;
    static inline engine::Event<> VideoFailEvent;
    static inline engine::Event<> VideoSuccessEvent;

};

// One "ad" line of the trace: {"type":"ad","event":event, ...fields}.
void TraceAd(std::string_view event, nlohmann::json fields = nlohmann::json::object());

}  // namespace Quarrow::HyperCasual
