#pragma once
// The assets service as the rest of the SDK and the game reach it (through the service
// registry): configured resources with variants and versions, and temporary resources known
// by their address. Every operation that names a variant has a twin without one, which picks
// the variant by the default rule (the resource's default variant when it has no variants,
// else the first variant listed in GetDefaultVariants). Main thread only.
//
// An unknown resource or variant, no matching default variant, or an empty server address
// raise std::invalid_argument to the caller; download and load outcomes arrive through the
// requests and callbacks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/assets/AssetFileDownloadRequest.h"
#include "sdk/assets/AssetRequest.h"

namespace Lumenor::Assets {

class IAssetsService {
public:
    using Variant = std::optional<std::string_view>;
    using ProgressCallback = IAssetFileDownloadRequest::ProgressCallback;
    using FileCallback = IAssetFileDownloadRequest::Callback;
    using TextureCallback = std::function<void(const std::shared_ptr<TextureRequest>&)>;
    using BundleCallback = std::function<void(const std::shared_ptr<BundleRequest>&)>;

    virtual ~IAssetsService() = default;

    virtual void AddDefaultVariant(std::string variantIdentifier) = 0;
    virtual const std::vector<std::string>& GetDefaultVariants() const = 0;

    // `variant`: nothing selects by the default rule.
    virtual bool IsDownloadingResource(std::string_view resourceIdentifier, Variant variant = std::nullopt) = 0;
    virtual std::shared_ptr<AssetRequest> GetCurrentDownloadRequest(std::string_view resourceIdentifier,
                                                                    Variant variant = std::nullopt) = 0;
    virtual void CancelDownload(std::string_view resourceIdentifier, Variant variant = std::nullopt) = 0;
    virtual bool IsResourceUpToDate(std::string_view resourceIdentifier, Variant variant = std::nullopt) = 0;
    virtual void DeleteCachedResource(std::string_view resourceIdentifier, Variant variant = std::nullopt) = 0;
    virtual void DownloadResource(std::string_view resourceIdentifier, Variant variant = std::nullopt,
                                  ProgressCallback progressChangedTo = {}, FileCallback succeeded = {},
                                  FileCallback failed = {}) = 0;
    virtual void DownloadTemporaryResource(std::string_view url, std::uint32_t resourceVersion,
                                           ProgressCallback progressChangedTo, FileCallback succeeded,
                                           FileCallback failed) = 0;
    virtual bool IsTemporaryResourceUpToDate(std::string_view url, std::uint32_t resourceVersion) = 0;
    virtual void DeleteTemporaryResource(std::string_view url) = 0;
    // The absolute variant cache path, whether or not a file is there.
    virtual std::string GetCachedResourcePath(std::string_view resourceIdentifier, Variant variant = std::nullopt) = 0;
    virtual std::optional<std::string> GetCachedTemporaryResourcePath(std::string_view url) = 0;
    virtual std::shared_ptr<TextureRequest> LoadTexture(std::string_view resourceIdentifier,
                                                        Variant variant = std::nullopt, TextureCallback ended = {},
                                                        TextureCallback progressUpdated = {}) = 0;
    virtual std::shared_ptr<TextureRequest> LoadTemporaryTexture(std::string_view url, std::uint32_t resourceVersion,
                                                                 TextureCallback ended = {},
                                                                 TextureCallback progressUpdated = {}) = 0;
    virtual bool IsBundleUpToDate(std::string_view resourceIdentifier, Variant variant = std::nullopt) = 0;
    virtual std::shared_ptr<BundleRequest> LoadBundle(std::string_view resourceIdentifier,
                                                      Variant variant = std::nullopt, BundleCallback ended = {},
                                                      BundleCallback progressUpdated = {}) = 0;
    virtual std::shared_ptr<BundleRequest> LoadTemporaryBundle(std::string_view url, std::uint32_t resourceVersion,
                                                               BundleCallback ended = {},
                                                               BundleCallback progressUpdated = {}) = 0;
    virtual void DeleteCachedBundle(std::string_view resourceIdentifier, Variant variant = std::nullopt) = 0;
    virtual void DownloadBundle(std::string_view resourceIdentifier, Variant variant = std::nullopt,
                                ProgressCallback progressChangedTo = {}, FileCallback succeeded = {},
                                FileCallback failed = {}) = 0;
};

}  // namespace Lumenor::Assets
