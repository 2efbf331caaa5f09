#include "sdk/ads/AdsServices.h"

#include "engine/core/Trace.h"

namespace Quarrow::HyperCasual {

namespace {
engine::ClassState resetStatics{[] {
    AdsServices::Current() = AdsServices{};
    AdsServices::RemoteFetchSucceeded.Clear();
    AdsServices::InterstitialCloseEvent.Clear();
    AdsServices::InterstitialFailEvent.Clear();
    AdsServices::VideoCancelEvent.Clear();
    AdsServices::VideoFailEvent.Clear();
    AdsServices::VideoSuccessEvent.Clear();
}};
}  // namespace

AdsServices& AdsServices::Current() {
    static AdsServices services;
    return services;
}

void AdsServices::Bind(AdsServices services) {
    Current() = std::move(services);
}

std::string AdsServices::GetParameter(std::string_view key) {
    auto& s = Current();
    return s.getParameter ? s.getParameter(key) : std::string();
}
std::string AdsServices::GetRemoteParameter(std::string_view key) {
    auto& s = Current();
    return s.getRemoteParameter ? s.getRemoteParameter(key) : std::string();
}
std::string AdsServices::GetLocalParameter(std::string_view key) {
    auto& s = Current();
    return s.getLocalParameter ? s.getLocalParameter(key) : std::string();
}
void AdsServices::SendEvent(const std::string& name, const nlohmann::json& parameters) {
    auto& s = Current();
    if (s.sendEvent) s.sendEvent(name, parameters);
}
void AdsServices::SendEventOnce(const std::string& name) {
    auto& s = Current();
    if (s.sendEventOnce) s.sendEventOnce(name);
}
std::shared_ptr<Lumenor::CrossPromo::IAd> AdsServices::GetCrossPromoAd(Lumenor::CrossPromo::AdUnit unit) {
    auto& s = Current();
    return s.getCrossPromoAd ? s.getCrossPromoAd(unit) : nullptr;
}

void TraceAd(std::string_view event, nlohmann::json fields) {
    if (!engine::Trace::enabled()) return;
    fields["event"] = event;
    engine::Trace::Write("ad", std::move(fields));
}

}  // namespace Quarrow::HyperCasual
