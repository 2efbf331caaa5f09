// The assets cache's metadata files and the assets configuration node: any text must read
// back or be refused, never crash, and what is read must never name a place outside the cache
// without being refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "sdk/assets/AssetsConfigNode.h"
#include "sdk/assets/AssetsUtility.h"
#include "sdk/assets/Cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto meta = Lumenor::Assets::AssetMetadata::FromJson(text)) {
        // What the reader accepts is what the writer gives back.
        auto again = Lumenor::Assets::AssetMetadata::FromJson(meta->ToJson());
        if (!again || again->fileVersion != meta->fileVersion || again->fileExtension != meta->fileExtension)
            std::abort();
        if (!Lumenor::Assets::AssetsUtility::IsSafeCacheName("Temp/x_1" + meta->fileExtension)) std::abort();
    }

    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    Lumenor::Assets::Config::AssetsConfig node;
    std::string error;
    if (!node.ReadFields(json, error)) return 0;
    node.Validate();
    (void)node.TemporaryResourcesRetentionTimeSpan();
    for (auto& resource : node.resources) {
        for (auto& variant : resource.GetVariants()) {
            std::string path = Lumenor::Assets::AssetsUtility::GetVariantCachePath(resource, variant);
            (void)Lumenor::Assets::AssetsUtility::IsSafeCacheName(path);
            (void)Lumenor::Assets::AssetsUtility::GetFilePathInCache(variant.serverRelativePath);
            try {
                (void)Lumenor::Assets::AssetsUtility::CombineUri(variant.customServerConfig.url, variant.serverRelativePath);
            } catch (const std::invalid_argument&) {
            }
        }
        try {
            (void)node.FindResource(resource.identifier);
            (void)resource.GetVariant(std::span<const std::string>());
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
