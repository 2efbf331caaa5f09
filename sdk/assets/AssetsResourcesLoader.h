#pragma once
// Turns a cached or shipped file into a loaded texture or bundle for an asset request, and
// chains a download into the cache with that load. Textures are decoded at once; bundles load
// over several frames on the SDK's routine host. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sdk/assets/AssetRequest.h"
#include "sdk/assets/AssetsConfigNode.h"
#include "sdk/utility/FileUtility.h"

namespace Lumenor::Assets {

class AssetsResourcesLoader {
public:
    using TargetDirectory = Utility::TargetDirectory;

    static void DownloadFromRemote(const std::shared_ptr<AssetFileDownloadRequest>& request,
                                   IAssetFileDownloadRequest::ProgressCallback downloadProgressChangedTo = {},
                                   IAssetFileDownloadRequest::Callback downloadSucceeded = {},
                                   IAssetFileDownloadRequest::Callback downloadFailed = {});

    // Texture requests load now, bundle requests over the next frames; any other kind is an
    // argument error reported through Exceptions::Throw.
    static void LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request, std::string_view relativePath,
                                     TargetDirectory targetDirectory);
    static void LoadTexture(const std::shared_ptr<TextureRequest>& request, std::string_view relativePath,
                            TargetDirectory targetDirectory);
    // A texture from an image file (absolute path); null when it cannot be read or decoded.
    static std::shared_ptr<engine::Texture2D> LoadTexture(const std::string& texturePath);
    static void LoadBundleFromFile(const std::shared_ptr<BundleRequest>& request, std::string_view relativePath,
                                   TargetDirectory targetDirectory);

    // Temporary resources: download `url` into the cache path, then load it.
    static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                  std::string relativeSavePath, std::string url,
                                                  std::uint32_t version, std::int32_t timeout);
    // A configured variant: download it into its cache path, then load it. `owner` keeps the
    // variant's storage (the configuration node) alive until the download has ended.
    static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                  const Config::AssetsServerConfig& serverConfig,
                                                  const Config::AssetsResource& resource,
                                                  Config::AssetsResourceVariant& variant, std::int32_t timeout,
                                                  std::shared_ptr<const void> owner = {});

    // Ends every bundle load still in progress (the SDK is shutting down): each request
    // finishes without a bundle, as closed by the client (499).
    static void AbandonPendingBundleLoads();
};

}  // namespace Lumenor::Assets
