#pragma once
// What the ad code takes from the rest of the SDK, in one place: configuration values (remote
// value first, then the local configuration), the analytics sink, the attribution SDK's device
// id and ad-revenue module, the conversion-value reporter and the cross-promotion service.
// Each call goes to the facade and its services unless a replacement is bound (tests bind
// their own to drive the mechanisms and the provider without a running facade). House ads come
// from the cross-promotion service, which answers none while no promoted creative is ready.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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
    std::function<void(const nlohmann::json& impression)> logAdRevenue;  // the SDK's impression record
    std::function<void(double lifetimeRevenue)> updateConversionValue;
    std::function<std::shared_ptr<Lumenor::CrossPromo::IAd>(Lumenor::CrossPromo::AdUnit)> getCrossPromoAd;

    // Replaces the calls that are set in `services`; the others keep going to the facade.
    static void Bind(AdsServices services);

    static std::string GetParameter(std::string_view key);
    static std::string GetRemoteParameter(std::string_view key);
    static std::string GetLocalParameter(std::string_view key);
    static void SendEvent(const std::string& name, const nlohmann::json& parameters = nlohmann::json::object());
    static void SendEventOnce(const std::string& name);
    static std::string AttributionDeviceId();
    static void StartAdRevenue();
    static void LogAdRevenue(const nlohmann::json& impression);
    static void UpdateConversionValue(double lifetimeRevenue);
    static std::shared_ptr<Lumenor::CrossPromo::IAd> GetCrossPromoAd(Lumenor::CrossPromo::AdUnit unit);
};

// One "ad" line of the trace: {"type":"ad","event":event, ...fields}.
void TraceAd(std::string_view event, nlohmann::json fields = nlohmann::json::object());

}  // namespace Quarrow::HyperCasual
