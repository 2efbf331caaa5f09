#pragma once
// The start-up configuration of the mediation SDK: the ad unit it starts with, its log level
// and the settings of every mediated network whose parameters are all configured.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Quarrow::HyperCasual {

class MoPubConfigurator {
public:
    enum class LogLevel { Debug = 20, Info = 30, None = 70 };

    struct MediatedNetwork {
        std::string adapterConfigurationClassName;
        std::map<std::string, std::string> mediatedNetworkConfiguration;
    };
    struct SdkConfiguration {
        std::string adUnitId;
        LogLevel logLevel = LogLevel::None;
        std::vector<MediatedNetwork> mediatedNetworks;
        nlohmann::json ToJson() const;
    };

    static SdkConfiguration GetConfiguration(const std::string& moPubId);
    static std::vector<MediatedNetwork> GetMediatedNetworks();

private:
    static void AddProividerIfPossible(std::vector<MediatedNetwork>& list, const std::string& adapterClass,
                                       const std::vector<std::pair<std::string, std::string>>& settings);
};

}  // namespace Quarrow::HyperCasual
