#pragma once
// Reports every ad impression to our impression-data server: one JSON object per impression,
// POSTed to the server's base address + "/send-data/" (or "/send-data/ironsource/" for the
// other mediation) + "v1". Records go through the process-wide delivery queue, which keeps
// them on disk before TrackImpression returns, sends them in order, resends a failed one with
// the same identity and body, and drops one only after a 2xx answer.
//
// Records carry the attribution device id, so they leave the device only with the user's
// privacy consent: without it they wait in the queue.
//
// It also keeps the install's lifetime ad revenue ("HC_LIFETIME_REVENUE") and logs the one-time
// events "ad_revenue_over_<threshold>" as the revenue passes each threshold.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"

namespace Quarrow::HyperCasual {

class AdImpressionTracker : public engine::Behaviour {
public:
    static constexpr const char* ServerVersion = "v1";
    static constexpr const char* kChannel = "impressions";
    // Where the server's base address is configured (local SDK configuration).
    static constexpr const char* kServerSetting = "impression_server_url";

    std::vector<double> revenueFloors{0.1, 0.2, 0.3, 0.4, 0.5, 1.0, 2.0};
    int actualFloor = 0;
    double lifetimeRevenue = 0;

    void Initialize();
    void SetConsent(bool hasConsent);
    void TrackImpression(const nlohmann::json& impressionDict, const std::string& adMediation,
                         std::optional<double> revenue = std::nullopt);

    double GetLifetimeRevenue() const { return lifetimeRevenue; }
    // The address a record is sent to, from its "ad_mediation" (empty when no server is set).
    static std::string EndpointFor(const nlohmann::json& record);
    // "ad_revenue_over_" + the threshold in invariant form with '_' for the decimal point.
    static std::string RevenueEventName(double threshold);

private:
    void IncreaseLifetimeRevenue(double revenue);
    void SaveLifetimeRevenue();
    void AddFieldsToImpressionData(nlohmann::json& record, const std::string& adMediation) const;
    void DeserializeImpressions();
    static void DefineChannel();

    bool consent_ = false;
    bool warnedNoServer_ = false;
};

}  // namespace Quarrow::HyperCasual
