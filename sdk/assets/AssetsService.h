#pragma once
// The assets service: downloads files into the versioned cache under the persistent data
// directory, keeps it clean (files of resources no longer configured, temporary files unused
// for longer than the retention, downloads cut off by a killed process) and loads textures
// and bundles from the shipped copy, the cache or the server, in that order of preference.
// A core service of the SDK, found as IAssetsService.
//
// Cache names made from the configuration (resource and variant identifiers, server paths,
// shipped paths) and from addresses are checked before use: a name that would leave the
// cache is refused with status 400 and one error line.

#include <memory>
#include <string>
#include <vector>

#include "sdk/assets/AssetsConfigNode.h"
#include "sdk/assets/IAssetsService.h"
#include "sdk/core/IService.h"

namespace Lumenor::Assets {

class AssetsService : public IAssetsService, public IService {
public:
    void Initialize() override;
    void Deinitialize() override;

    void AddDefaultVariant(std::string variantIdentifier) override;
    const std::vector<std::string>& GetDefaultVariants() const override { return defaultVariants; }
    bool IsDownloadingResource(std::string_view resourceIdentifier, Variant variant = std::nullopt) override;
    std::shared_ptr<AssetRequest> GetCurrentDownloadRequest(std::string_view resourceIdentifier,
                                                            Variant variant = std::nullopt) override;
    void CancelDownload(std::string_view resourceIdentifier, Variant variant = std::nullopt) override;
    bool IsResourceUpToDate(std::string_view resourceIdentifier, Variant variant = std::nullopt) override;
    void DeleteCachedResource(std::string_view resourceIdentifier, Variant variant = std::nullopt) override;
    void DownloadResource(std::string_view resourceIdentifier, Variant variant = std::nullopt,
                          ProgressCallback progressChangedTo = {}, FileCallback succeeded = {},
                          FileCallback failed = {}) override;
    void DownloadTemporaryResource(std::string_view url, std::uint32_t resourceVersion,
                                   ProgressCallback progressChangedTo, FileCallback succeeded,
                                   FileCallback failed) override;
    bool IsTemporaryResourceUpToDate(std::string_view url, std::uint32_t resourceVersion) override;
    void DeleteTemporaryResource(std::string_view url) override;
    std::string GetCachedResourcePath(std::string_view resourceIdentifier, Variant variant = std::nullopt) override;
    std::optional<std::string> GetCachedTemporaryResourcePath(std::string_view url) override;
    std::shared_ptr<TextureRequest> LoadTexture(std::string_view resourceIdentifier, Variant variant = std::nullopt,
                                                TextureCallback ended = {},
                                                TextureCallback progressUpdated = {}) override;
    std::shared_ptr<TextureRequest> LoadTemporaryTexture(std::string_view url, std::uint32_t resourceVersion,
                                                         TextureCallback ended = {},
                                                         TextureCallback progressUpdated = {}) override;
    bool IsBundleUpToDate(std::string_view resourceIdentifier, Variant variant = std::nullopt) override {
        return IsResourceUpToDate(resourceIdentifier, variant);
    }
    std::shared_ptr<BundleRequest> LoadBundle(std::string_view resourceIdentifier, Variant variant = std::nullopt,
                                              BundleCallback ended = {}, BundleCallback progressUpdated = {}) override;
    std::shared_ptr<BundleRequest> LoadTemporaryBundle(std::string_view url, std::uint32_t resourceVersion,
                                                       BundleCallback ended = {},
                                                       BundleCallback progressUpdated = {}) override;
    void DeleteCachedBundle(std::string_view resourceIdentifier, Variant variant = std::nullopt) override {
        DeleteCachedResource(resourceIdentifier, variant);
    }
    void DownloadBundle(std::string_view resourceIdentifier, Variant variant = std::nullopt,
                        ProgressCallback progressChangedTo = {}, FileCallback succeeded = {},
                        FileCallback failed = {}) override {
        DownloadResource(resourceIdentifier, variant, std::move(progressChangedTo), std::move(succeeded),
                         std::move(failed));
    }

    std::shared_ptr<Config::AssetsConfigNode> configNode;
    std::vector<std::string> defaultVariants;

private:
    struct Located {
        Config::AssetsResource* resource;
        Config::AssetsResourceVariant* variant;
        // The variant cache path; empty when its name is refused (already logged).
        std::string cachePath;
        std::string label;  // "" or " variant \"<id>\""
    };
    Located Locate(std::string_view resourceIdentifier, Variant variant);
    const Config::AssetsServerConfig& ServerOf(const Config::AssetsResourceVariant& variant) const;
    bool StreamingCopyUsable(const Located& at) const;
    // The legacy cache path of the variant when it holds an up-to-date copy.
    std::optional<std::string> UpToDateLegacyCopy(const Located& at) const;
    bool CacheUpToDate(const Located& at) const;
    // Loads a configured resource (after LoadBundle's memory check).
    void LoadConfigured(const std::shared_ptr<AssetRequest>& request, Located& at);
    void LoadTemporary(const std::shared_ptr<AssetRequest>& request, std::string_view url, std::uint32_t version);
    void CleanCache();
};

}  // namespace Lumenor::Assets
