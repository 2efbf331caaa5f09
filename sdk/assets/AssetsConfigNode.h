#pragma once
// The assets service's node of the SDK configuration (key "CoreAssets"): the server, the
// configured resources with their variants and versions, the download time-out and how long
// unused temporary files stay.
//
//   "CoreAssets": {
//     "timeout": 60000, "temporaryResourcesRetention": 7,
//     "serverConfig": { "url": "http://127.0.0.1:8765/assets" },
//     "resources": [ { "identifier": "crate",
//                      "defaultVariant": { "requiredVersion": 2, "serverRelativePath": "v2/crate.png" },
//                      "variants": [] } ]
//   }

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/ConfigNode.h"

namespace Lumenor::Assets {
class AssetRequest;
}

namespace Lumenor::Assets::Config {

struct AssetsServerConfig {
    std::string url;
};

class AssetsResourceVariant {
public:
    std::string identifier;
    std::string resourceName;
    std::uint32_t requiredVersion = 1;
    std::string serverRelativePath;
    AssetsServerConfig customServerConfig;
    std::string streamingAssetsPath;
    std::uint32_t versionInStreamingAssets = 1;

    // The asset request downloading this variant now (run-time state, not configuration).
    std::shared_ptr<AssetRequest> DownloadRequest;
    bool IsDownloading() const { return DownloadRequest != nullptr; }
};

class AssetsResource {
public:
    std::string identifier;
    AssetsResourceVariant defaultVariant;
    std::vector<AssetsResourceVariant> variants;

    const std::string& Identifier() const { return identifier; }
    const std::vector<AssetsResourceVariant>& Variants() const { return variants; }
    bool HasVariants() const { return !variants.empty(); }
    // `variants`, or only `defaultVariant` when there are none.
    std::span<AssetsResourceVariant> GetVariants();
    // Throws std::invalid_argument naming the variant and the resource when none has the id.
    AssetsResourceVariant& GetVariant(std::string_view variantIdentifier);
    // `defaultVariant` without variants, else the first variant (in configured order) whose
    // identifier is among `defaultVariants`; throws std::invalid_argument when none is.
    AssetsResourceVariant& GetVariant(std::span<const std::string> defaultVariants);
};

// The selectors configuration tools offer for resource and variant fields (the game never
// reads them).
struct AssetsResourceSelectorAttribute {
    std::string Path = "CoreAssets/resources";
    std::string FieldName = "identifier";
};
struct AssetsResourceVariantSelectorAttribute {
    std::vector<std::string> variantNames;
};

class AssetsConfigNode : public Configuration::ConfigNode {
public:
    static constexpr std::string_view ConfigKey = "CoreAssets";
    static constexpr std::string_view DefaultNodeFileName = "Assets Config Node";
    static constexpr std::int32_t DefaultTimeout = 60000;
    static constexpr std::int32_t DefaultRetentionDays = 7;
    // Nesting the node's data may have; deeper data is refused.
    static constexpr int MaxDepth = 16;

    AssetsConfigNode() : ConfigNode(std::string(ConfigKey)) {}

    std::int32_t timeout = DefaultTimeout;
    std::int32_t temporaryResourcesRetention = DefaultRetentionDays;
    AssetsServerConfig serverConfig;
    std::vector<AssetsResource> resources;

    // `temporaryResourcesRetention` days, computed on first use and kept.
    std::chrono::hours TemporaryResourcesRetentionTimeSpan();
    // Throws std::invalid_argument("Could not find resource named \"...\" in Assets config.").
    AssetsResource& FindResource(std::string_view resourceName);

    bool ReadFields(const nlohmann::json& data, std::string& error) override;
    // A time-out that is not positive becomes the default; a negative retention becomes 0.
    void Validate() override;

private:
    std::optional<std::chrono::hours> retentionSpan_;
};

// The node class without additions.
class AssetsConfig : public AssetsConfigNode {};

}  // namespace Lumenor::Assets::Config
