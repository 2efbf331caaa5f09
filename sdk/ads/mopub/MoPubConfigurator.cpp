/*
 * Builds the mediation SDK's start-up settings from the app's configured parameters.
 * GetConfiguration sets the ad unit and log level and takes the network list from
 * GetMediatedNetworks, which walks a fixed table and lets AddProividerIfPossible keep the entries
 * whose parameters are all present. ToJson then gives the result the shape in which it is handed
 * to the SDK.
 */
#include "sdk/ads/mopub/MoPubConfigurator.h"

#include "engine/core/Debug.h"
#include "sdk/ads/AdsServices.h"

namespace Quarrow::HyperCasual {

namespace {
// Adapter classes are named by their short form on this platform (no Java package).
struct NetworkEntry {
    // Points at a string literal from the static table, so nothing has to free it.
    const char* adapterClass;
    std::vector<std::pair<std::string, std::string>> settings;  // setting ← parameter
};
}  // namespace

nlohmann::json MoPubConfigurator::SdkConfiguration::ToJson() const {
    // Created as an array explicitly, so that with no configured network the SDK gets [] and not
    // null.
    nlohmann::json networks = nlohmann::json::array();
    for (auto& n : mediatedNetworks)
        networks.push_back({{"adapter", n.adapterConfigurationClassName}, {"settings", n.mediatedNetworkConfiguration}});
    // The log level goes out as its enum number, for example 30 for Info.
    return {{"adUnitId", adUnitId}, {"logLevel", static_cast<int>(logLevel)}, {"mediatedNetworks", networks}};
}

MoPubConfigurator::SdkConfiguration MoPubConfigurator::GetConfiguration(const std::string& moPubId) {
    SdkConfiguration c;
    c.adUnitId = moPubId;
    const std::string level = AdsServices::GetParameter("MP_LOG_LEVEL");
    // The match is exact and case-sensitive: "Info" and "Debug" are recognised, and other text,
    // "debug" or an unset parameter included, gives None.
    c.logLevel = level == "Info" ? LogLevel::Info : level == "Debug" ? LogLevel::Debug : LogLevel::None;
    c.mediatedNetworks = GetMediatedNetworks();
    return c;
}

std::vector<MoPubConfigurator::MediatedNetwork> MoPubConfigurator::GetMediatedNetworks() {
    // The Fyber entry carries the AdColony adapter class: no Fyber adapter class exists in this
    // build, and the entry is kept so that its setting still reaches the SDK when configured.
    static const NetworkEntry kNetworks[] = {
        {"AdColonyAdapterConfiguration", {{"KEY_FYBER_APP_ID", "Fyber_AppId"}}},
        {"AdColonyAdapterConfiguration", {{"appId", "AdColony_appId"}, {"allZoneIds", "adColony_allZoneIds"}}},
        {"AppLovinAdapterConfiguration", {{"sdk_key", "AppLovin_id"}}},
        {"ChartboostAdapterConfiguration", {{"appId", "ChartBoost_id"}, {"appSignature", "ChartBoost_signature"}}},
        {"PangleAdapterConfiguration", {{"app_id", "Pangle_id"}}},
        {"TapjoyAdapterConfiguration", {{"sdkKey", "Tapjoy_sdk_key"}}},
        {"VungleAdapterConfiguration", {{"appId", "Vungle_id"}}},
        {"IronSourceAdapterConfiguration", {{"applicationKey", "IronSource_moPub_id"}}},
    };
    std::vector<MediatedNetwork> list;
    // The list keeps the table's order. Entries are not merged by class, so the two AdColony rows
    // can both appear, each with its own settings.
    for (auto& n : kNetworks) {
        // The string_view compares the characters; a plain == on the two pointers would compare
        // addresses. This line is logged before the parameter check, so it does not show that
        // AppLovin was added.
        if (std::string_view(n.adapterClass) == "AppLovinAdapterConfiguration")
            engine::Debug::Log("MoPubConfiguration :: AddAppLovinIfPossible");
        AddProividerIfPossible(list, n.adapterClass, n.settings);
    }
    return list;
}

// All or nothing: the entry is built in a local and joins the list only after the last setting is
// found. With "ChartBoost_id" set but "ChartBoost_signature" empty, the loop returns at the second
// setting and the list stays as it was.
void MoPubConfigurator::AddProividerIfPossible(std::vector<MediatedNetwork>& list, const std::string& adapterClass,
                                               const std::vector<std::pair<std::string, std::string>>& settings) {
    MediatedNetwork network{adapterClass, {}};
    for (auto& [setting, parameter] : settings) {
        std::string value = AdsServices::GetParameter(parameter);
        if (value.empty()) return;
        network.mediatedNetworkConfiguration[setting] = value;
    }
    list.push_back(std::move(network));
    engine::Debug::Log("MoPubConfiguration :: AddProividerIfPossible :: " + adapterClass);
}

}  // namespace Quarrow::HyperCasual
