/*
 * Reads the cross-promotion settings from JSON and registers the node type under its key.
 * ReadFields fills a temporary node, using ReadUnit for each ad unit, and copies it over only when
 * every field was read.
 */
#include "sdk/crosspromo/CrossPromoConfigNode.h"

#include "sdk/core/NodeFields.h"

namespace Lumenor::CrossPromo {
namespace {

using Configuration::Fields::ReadInt;
using Configuration::Fields::ReadString;

// A missing or null unit keeps its defaults and counts as success. The prefix built in `at`, such
// as "bannerConfiguration.", lets errors name the nested field.
bool ReadUnit(const nlohmann::json& data, const char* key, AdUnitConfiguration& unit, std::string& error) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return true;
    if (!it->is_object()) return error = std::string("'") + key + "' must be an object", false;
    const std::string at = std::string(key) + ".";
    if (!ReadString(*it, "defaultPlacementIdentifier", unit.defaultPlacementIdentifier, error, at) ||
        !ReadInt(*it, "adsDownloadedInAdvance", unit.adsDownloadedInAdvance, error, at))
        return false;
    if (auto* square = dynamic_cast<EmbeddedSquareAdUnitConfiguration*>(&unit)) {
        // Seeded with the current setting, so writing it back changes nothing unless ReadInt
        // stored a value.
        std::int32_t behaviour = static_cast<std::int32_t>(square->behaviourOnClick);
        if (!ReadInt(*it, "behaviourOnClick", behaviour, error, at)) return false;
        // Any value is kept: the square reports one it does not know when it is clicked.
        square->behaviourOnClick = static_cast<EmbeddedSquareBehaviourOnClick>(behaviour);
    }
    return true;
}

}  // namespace

// Starts from class defaults, not current values: if adsDownloadedInAdvance was 4 for the square
// and the new data omits that unit, it returns to 2. On failure this node is unchanged.
bool CrossPromoConfigNode::ReadFields(const nlohmann::json& data, std::string& error) {
    CrossPromoConfigNode read;
    if (!data.is_object()) return error = "the node must be an object", false;
    if (!ReadString(data, "waterfallsSource", read.waterfallsSource, error, "") ||
        !ReadUnit(data, "embeddedSquareConfiguration", read.embeddedSquareConfiguration, error) ||
        !ReadUnit(data, "bannerConfiguration", read.bannerConfiguration, error) ||
        !ReadUnit(data, "interstitialConfiguration", read.interstitialConfiguration, error) ||
        !ReadUnit(data, "rewardedConfiguration", read.rewardedConfiguration, error) ||
        !ReadString(data, "iosSchemaTranslationUrl", read.iosSchemaTranslationUrl, error, "") ||
        !ReadInt(data, "maximumConcurrentDownloads", read.maximumConcurrentDownloads, error, "") ||
        !ReadString(data, "waterfallsUrl", read.waterfallsUrl, error, ""))
        return false;
    // A new setting must be copied here too, or its value is lost with the temporary.
    waterfallsSource = std::move(read.waterfallsSource);
    embeddedSquareConfiguration = read.embeddedSquareConfiguration;
    bannerConfiguration = read.bannerConfiguration;
    interstitialConfiguration = read.interstitialConfiguration;
    rewardedConfiguration = read.rewardedConfiguration;
    iosSchemaTranslationUrl = std::move(read.iosSchemaTranslationUrl);
    maximumConcurrentDownloads = read.maximumConcurrentDownloads;
    waterfallsUrl = std::move(read.waterfallsUrl);
    return true;
}

// Registration happens in this object's constructor during static initialization; no other code
// here refers to it.
static const Configuration::ConfigNodeRegistration<CrossPromoConfigNode> crossPromoNode{std::string(CrossPromoConfigNode::ConfigKey)};

}  // namespace Lumenor::CrossPromo
