/*
 * Each static call looks up the one bound set of functions and uses its replacement if there is
 * one, else the default service. Bind swaps that set and a class-state reset empties it, so both
 * change where later calls go. TraceAd stands apart and writes straight to the trace.
 */
#include "sdk/ads/AdsServices.h"

#include "engine/core/ClassState.h"
#include "engine/core/Trace.h"
#include "sdk/core/Core.h"
#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/facade/FirebaseBinding.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/AttributionSdk.h"
#include "sdk/outside/Outside.h"

namespace Quarrow::HyperCasual {

namespace {
// A function-local static is built on first use, so it is ready even if another static initializer
// calls in early.
AdsServices& Bound() {
    static AdsServices services;
    return services;
}
// Drops all replacements, so that a binding does not outlive a reset.
engine::ClassState resetStatics{[] { Bound() = AdsServices{}; }};

// Strings go out bare, since dump would wrap them in quotes; other values become JSON text, such
// as 3 or true.
std::string Text(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}
}  // namespace

// Replaces the whole set: a call left empty in the new one returns to its default even if an
// earlier Bind had replaced it.
void AdsServices::Bind(AdsServices services) {
    Bound() = std::move(services);
}

std::string AdsServices::GetParameter(std::string_view key) {
    auto& s = Bound();
    return s.getParameter ? s.getParameter(key) : Kavlo::GetParameter(std::string(key));
}
std::string AdsServices::GetRemoteParameter(std::string_view key) {
    auto& s = Bound();
    return s.getRemoteParameter ? s.getRemoteParameter(key) : Kavlo::GetRemoteParameter(std::string(key));
}
std::string AdsServices::GetLocalParameter(std::string_view key) {
    auto& s = Bound();
    return s.getLocalParameter ? s.getLocalParameter(key) : Kavlo::GetLocalParameter(std::string(key));
}

void AdsServices::SendEvent(const std::string& name, const nlohmann::json& parameters) {
    auto& s = Bound();
    // A replacement gets the JSON untouched; only the default path flattens it to text, so
    // {"level": 3} is sent as "level" = "3".
    if (s.sendEvent) return s.sendEvent(name, parameters);
    std::map<std::string, std::string> texts;
    for (auto& [key, value] : parameters.items()) texts[key] = Text(value);
    Kavlo::SendEvent(name, texts);
}

void AdsServices::SendEventOnce(const std::string& name) {
    auto& s = Bound();
    if (s.sendEventOnce) return s.sendEventOnce(name);
    FirebaseBinding::LogEventOnce(name);
}

std::string AdsServices::AttributionDeviceId() {
    auto& s = Bound();
    return s.attributionDeviceId ? s.attributionDeviceId() : Outside::AttributionSdk::GetAppsFlyerId();
}

void AdsServices::StartAdRevenue() {
    auto& s = Bound();
    if (s.startAdRevenue) return s.startAdRevenue();
    Outside::Record("attribution", "adRevenueStart", {{"mediation", "MoPub"}});
}

void AdsServices::LogAdRevenue(const nlohmann::json& impression) {
    auto& s = Bound();
    if (s.logAdRevenue) return s.logAdRevenue(impression);
    // Impression data comes from the network's plug-in: a field of another type than expected
    // reads as absent (json::value would throw).
    auto text = [&](const char* key) {
        // A record that is not an object reads as having no fields, which leaves the texts empty
        // and the revenue 0.
        auto it = impression.is_object() ? impression.find(key) : impression.end();
        return it != impression.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto it = impression.is_object() ? impression.find("publisher_revenue") : impression.end();
    // Revenue counts only as a JSON number; the string "0.01" reads as 0.
    const double revenue = it != impression.end() && it->is_number() ? it->get<double>() : 0.0;
    Outside::Record("attribution", "adRevenue",
                    {{"network", text("network_name")}, {"revenue", revenue}, {"currency", text("currency")}});
}

void AdsServices::UpdateConversionValue(double lifetimeRevenue) {
    auto& s = Bound();
    if (s.updateConversionValue) return s.updateConversionValue(lifetimeRevenue);
    Kavlo::UpdateConversionValue(lifetimeRevenue);
}

std::shared_ptr<Lumenor::CrossPromo::IAd> AdsServices::GetCrossPromoAd(Lumenor::CrossPromo::AdUnit unit) {
    auto& s = Bound();
    if (s.getCrossPromoAd) return s.getCrossPromoAd(unit);
    auto service = Lumenor::Core::GetService<Lumenor::CrossPromo::CrossPromoService>();
    // Null when the service is not registered, so callers must check the ad before using it.
    return service ? service->GetAd(unit) : nullptr;
}

void TraceAd(std::string_view event, nlohmann::json fields) {
    // Leaves before touching the fields when tracing is off.
    if (!engine::Trace::enabled()) return;
    // Set last, so it overrides a field the caller also named "event".
    fields["event"] = event;
    engine::Trace::Write("ad", std::move(fields));
}

}  // namespace Quarrow::HyperCasual
