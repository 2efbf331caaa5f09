/*
 * Turns impression data into records for the impression server and adds up the revenue they bring.
 * TrackImpression is the way in: it counts the revenue, copies the data, adds the app, device and
 * mediation fields, picks the address from them and hands the text to the delivery queue.
 * Initialize restores the stored total, sets up the queue's channel and then moves in records left
 * in the settings. SetConsent may come before or after it, since both define the channel and set
 * its hold from the same consent flag.
 */
#include "sdk/ads/mopub/AdImpressionTracker.h"

#include <chrono>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/net/DeliveryQueue.h"
#include "engine/storage/Settings.h"
#include "sdk/ads/AdsServices.h"

namespace Quarrow::HyperCasual {

ENGINE_COMPONENT(AdImpressionTracker, engine::Behaviour) {}

namespace {
constexpr const char* kLifetimeRevenue = "HC_LIFETIME_REVENUE";
constexpr const char* kLegacyQueue = "MP_IMP_LIST";

// The classic locale keeps '.' as the decimal point whatever the device language, so
// ParseInvariant can read the text back. With 15 significant digits 0.1 prints as "0.1", where 17
// would give 0.10000000000000001 and spoil the event names.
std::string InvariantNumber(double v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(15);
    out << v;
    return out.str();
}

// Accepts the text only if all of it is one number, with trailing blanks allowed: "0.35" passes,
// while "0,35" stops after the 0 and fails. On failure, empty text included, out keeps its old
// value.
bool ParseInvariant(const std::string& text, double& out) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v)) return false;
    in >> std::ws;
    if (!in.eof()) return false;
    out = v;
    return true;
}

std::string UnixSeconds() {
    using namespace std::chrono;
    return std::to_string(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}
}  // namespace

std::string AdImpressionTracker::RevenueEventName(double threshold) {
    std::string text = InvariantNumber(threshold);
    for (char& c : text)
        if (c == '.') c = '_';
    return "ad_revenue_over_" + text;
}

std::string AdImpressionTracker::EndpointFor(const nlohmann::json& record) {
    std::string base = AdsServices::GetLocalParameter(kServerSetting);
    if (base.empty()) return {};
    while (!base.empty() && base.back() == '/') base.pop_back();
    // A missing or non-string "ad_mediation" takes the "/send-data/ironsource/" path, because only
    // the exact text "MoPub" selects the other one.
    auto it = record.find("ad_mediation");
    const bool mopub = it != record.end() && it->is_string() && it->get<std::string>() == "MoPub";
    return base + (mopub ? "/send-data/" : "/send-data/ironsource/") + ServerVersion;
}

void AdImpressionTracker::DefineChannel() {
    engine::net::DeliveryChannel channel;
    channel.name = kChannel;
    // One record per request, so the body is the single JSON object that TrackImpression dumped
    // and not a list.
    channel.maxBatch = 1;
    channel.contentType = "application/json";
    engine::net::DeliveryQueue::Shared().DefineChannel(std::move(channel));
}

void AdImpressionTracker::Initialize() {
    double stored = 0;
    // Missing or unreadable text starts the total at 0 instead of stopping the start-up.
    lifetimeRevenue = ParseInvariant(engine::Settings::GetString(kLifetimeRevenue, ""), stored) ? stored : 0;
    // The walk over the thresholds restarts with each Initialize. With 0.35 stored, the next
    // revenue offers 0.1, 0.2 and 0.3 again, and it is left to SendEventOnce to keep them
    // one-time.
    actualFloor = 0;
    DefineChannel();
    // The hold has to be set before DeserializeImpressions queues anything, or old records could
    // go out without consent.
    engine::net::DeliveryQueue::Shared().SetHeld(kChannel, !consent_);
    DeserializeImpressions();
}

void AdImpressionTracker::SetConsent(bool hasConsent) {
    consent_ = hasConsent;
    // Without a runtime only the flag is stored; Initialize applies it to the queue later.
    // DefineChannel comes first because this call may precede Initialize.
    if (engine::Runtime::Exists()) {
        DefineChannel();
        engine::net::DeliveryQueue::Shared().SetHeld(kChannel, !consent_);
    }
}

// Records an older build left in the stored settings move into the delivery queue once.
void AdImpressionTracker::DeserializeImpressions() {
    if (!engine::Settings::HasKey(kLegacyQueue)) return;
    // Without a server address they stay where they are rather than being dropped.
    if (EndpointFor(nlohmann::json::object()).empty()) return;
    const std::string text = engine::Settings::GetString(kLegacyQueue, "");
    // The key is what marks the move as still to do, so removing it keeps a later start from
    // queuing the same records again. Text that is not a JSON array is logged and given up.
    engine::Settings::DeleteKey(kLegacyQueue);
    auto list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) {
        engine::Debug::LogError(
            "AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression list :: not a JSON array");
        return;
    }
    for (auto& record : list) {
        if (!record.is_object()) continue;
        const std::string url = EndpointFor(record);
        if (url.empty()) continue;
        engine::net::DeliveryQueue::Shared().Enqueue(kChannel, url, record.dump());
    }
    engine::Settings::Save();
}

// Several thresholds can fall in one call: a rise from 0.05 to 0.35 announces 0.1, 0.2 and 0.3 and
// leaves actualFloor at 3. The comparison is strict, so a total equal to a threshold does not
// announce it yet.
void AdImpressionTracker::IncreaseLifetimeRevenue(double revenue) {
    lifetimeRevenue += revenue;
    AdsServices::UpdateConversionValue(lifetimeRevenue);
    // The thresholds end at the last one: revenue beyond it has nothing left to announce.
    while (actualFloor < static_cast<int>(revenueFloors.size()) &&
           lifetimeRevenue > revenueFloors[static_cast<std::size_t>(actualFloor)]) {
        AdsServices::SendEventOnce(RevenueEventName(revenueFloors[static_cast<std::size_t>(actualFloor)]));
        ++actualFloor;
    }
    SaveLifetimeRevenue();
}

void AdImpressionTracker::SaveLifetimeRevenue() {
    engine::Settings::SetString(kLifetimeRevenue, InvariantNumber(lifetimeRevenue));
}

void AdImpressionTracker::AddFieldsToImpressionData(nlohmann::json& record, const std::string& adMediation) const {
    record["ad_mediation"] = adMediation;
    record["app_id"] = AdsServices::GetLocalParameter("appId");
    record["appsflyer_id"] = AdsServices::AttributionDeviceId();
    record["server_version"] = ServerVersion;
    record["event_timestamp"] = UnixSeconds();
    // The body of a record never changes between resends (the server tells resends apart by
    // the identity), so the request time is the time the record was first queued.
    record["request_timestamp"] = record["event_timestamp"];
}

// Data that is not an object is dropped before its revenue counts. Revenue is counted even when no
// server is configured, as the total does not depend on delivery.
void AdImpressionTracker::TrackImpression(const nlohmann::json& impressionDict, const std::string& adMediation,
                                          std::optional<double> revenue) {
    if (!impressionDict.is_object()) return;
    if (revenue) IncreaseLifetimeRevenue(*revenue);
    nlohmann::json record = impressionDict;
    // The fields must be added before EndpointFor runs, because it reads "ad_mediation" from the
    // record.
    AddFieldsToImpressionData(record, adMediation);
    const std::string url = EndpointFor(record);
    if (url.empty()) {
        if (!warnedNoServer_)
            engine::Debug::LogWarning(std::string("AdImpressionTracker: no impression server configured (\"") +
                                      kServerSetting + "\"); impressions are not reported");
        warnedNoServer_ = true;
        return;
    }
    const std::string identity = engine::net::DeliveryQueue::Shared().Enqueue(kChannel, url, record.dump());
    TraceAd("impression_queued", {{"identity", identity}, {"mediation", adMediation}, {"url", url}});
    engine::Settings::Save();
}

}  // namespace Quarrow::HyperCasual
