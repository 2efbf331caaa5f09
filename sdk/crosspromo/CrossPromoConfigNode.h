#pragma once
// The cross-promotion service's node of the SDK configuration (key "CrossPromo"): the class
// of the waterfall source, one configuration per ad unit, and how many creatives download at
// once. "waterfallsUrl" is read by the HTTP waterfall source (the address it fetches).
//
//   "CrossPromo": {
//     "waterfallsSource": "Lumenor.CrossPromo.HttpWaterfallsSource",
//     "waterfallsUrl": "http://127.0.0.1:8765/crosspromo/waterfalls",
//     "interstitialConfiguration": {"defaultPlacementIdentifier": "default", "adsDownloadedInAdvance": 1},
//     "embeddedSquareConfiguration": {"behaviourOnClick": 1},
//     "maximumConcurrentDownloads": 3
//   }

#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/core/ConfigNode.h"

namespace Lumenor::CrossPromo {

enum class EmbeddedSquareBehaviourOnClick : std::int32_t { DoNothing = 0, ShowNextVideo = 1, Hide = 2 };

class AdUnitConfiguration {
public:
    virtual ~AdUnitConfiguration() = default;
    std::string defaultPlacementIdentifier = "default";
    std::int32_t adsDownloadedInAdvance = 1;
};

class EmbeddedSquareAdUnitConfiguration : public AdUnitConfiguration {
public:
    EmbeddedSquareAdUnitConfiguration() { adsDownloadedInAdvance = 2; }
    EmbeddedSquareBehaviourOnClick behaviourOnClick = EmbeddedSquareBehaviourOnClick::ShowNextVideo;
};
class BannerAdUnitConfiguration : public AdUnitConfiguration {};
class InterstitialConfiguration : public AdUnitConfiguration {};
class RewardedConfiguration : public AdUnitConfiguration {};

class CrossPromoConfigNode : public Configuration::ConfigNode {
public:
    static constexpr std::string_view ConfigKey = "CrossPromo";
    static constexpr std::string_view DefaultIosSchemaTranslationUrl =
        "https://content.crashcar.example/crosspromo/ios-schema-translation.csv";

    CrossPromoConfigNode() : ConfigNode(std::string(ConfigKey)) {}

    // The program's own source delivers no waterfall, so no house ad shows unless configured.
    std::string waterfallsSource = "Lumenor.CrossPromo.DummyWaterfallsSource";
    EmbeddedSquareAdUnitConfiguration embeddedSquareConfiguration;
    BannerAdUnitConfiguration bannerConfiguration;
    InterstitialConfiguration interstitialConfiguration;
    RewardedConfiguration rewardedConfiguration;
    std::string iosSchemaTranslationUrl = std::string(DefaultIosSchemaTranslationUrl);
    std::int32_t maximumConcurrentDownloads = 3;
    std::string waterfallsUrl;

    bool ReadFields(const nlohmann::json& data, std::string& error) override;
};

}  // namespace Lumenor::CrossPromo
