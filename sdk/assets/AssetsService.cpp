/*
 * Delivers textures, bundles and plain files either by configured resource name or by URL. Calls
 * for configured resources pass through Locate, which resolves the variant and checks its cache
 * path; the shipped copy, the cache, a copy under the former path and finally a download are then
 * considered. URL resources skip the configuration and are looked up in the cache by their
 * address. A running download is recorded in the variant's DownloadRequest, which the query,
 * cancel, load and shutdown paths share. Initialize has to run first, since most of the work reads
 * configNode, and Deinitialize ends what is still running before releasing it.
 */
#include "sdk/assets/AssetsService.h"

#include <algorithm>
#include <stdexcept>

#include "engine/data/AssetBundle.h"
#include "sdk/assets/AssetsResourcesLoader.h"
#include "sdk/assets/AssetsUtility.h"
#include "sdk/assets/Cache.h"
#include "sdk/core/Core.h"
#include "sdk/core/IRoutineHostService.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/Format.h"

namespace Lumenor::Assets {
namespace {

using Utility::TargetDirectory;

// Checks a name made from the configuration before it becomes a path; one error line when not.
bool CheckName(std::string_view name, std::string_view what, std::string_view resource) {
    std::string why;
    if (AssetsUtility::IsSafeCacheName(name, &why)) return true;
    Log::ErrorFormat("Refused the {0} \"{1}\" of assets resource \"{2}\": {3}.", what, name, resource, why);
    return false;
}

std::string Refusal(std::string_view resource) {
    // The text ends with the standard message of BadWebRequest, the status that LoadConfigured
    // sets together with it.
    return "The cache name of resource \"" + std::string(resource) +
           "\" is refused: it would leave the assets cache. " + GetMessage(AssetsRequestStatusCode::BadWebRequest);
}

// A request for a file that needs no download, ended as `success` with `status`.
std::shared_ptr<AssetFileDownloadRequest> Finalized(std::string url, std::string path, std::uint32_t version,
                                                    std::int32_t timeout, bool success,
                                                    AssetsRequestStatusCode status) {
    auto r = std::make_shared<AssetFileDownloadRequest>(std::move(url), std::move(path), version, timeout);
    // The request is ended without StartDownload ever being called, so callbacks receive the same
    // kind of object whether or not anything was fetched.
    r->Finalize(success, status);
    return r;
}

}  // namespace

void AssetsService::Initialize() {
    configNode = Core::GetConfigNode<Config::AssetsConfigNode>(Config::AssetsConfigNode::ConfigKey);
    // A missing configuration is replaced by a default one, because CleanCache and the configured
    // calls dereference configNode.
    if (!configNode) configNode = std::make_shared<Config::AssetsConfig>();
    defaultVariants.clear();
    // Must follow the assignment of configNode, whose variants decide which files stay, and must
    // come before the first download, because it deletes partial files.
    CleanCache();
}

void AssetsService::Deinitialize() {
    defaultVariants.clear();
    if (configNode) {
        for (auto& resource : configNode->resources) {
            for (auto& variant : resource.GetVariants()) {
                if (!variant.IsDownloading()) continue;
                // The local copy keeps the request alive during the call: cancelling can run the
                // failure callback, which clears the variant's own pointer. Requests past the
                // Downloading state are not cancelled here; bundles among them are ended by the
                // call after the loop.
                if (auto request = variant.DownloadRequest; request->State() == AssetRequestState::Downloading)
                    request->CancelDownload();
            }
        }
    }
    AssetsResourcesLoader::AbandonPendingBundleLoads();
    // Download callbacks hold their own reference to the configuration, so releasing it here does
    // not pull the variant from under a callback that comes later.
    configNode.reset();
}

void AssetsService::CleanCache() {
    // Works by elimination: the list starts with the files found in the resources directory, each
    // configured variant strikes out its own paths, and whatever remains belongs to no variant and
    // is deleted.
    std::vector<std::string> files = Cache::GetFilesInDirectory(Cache::ResourcesRelativePath);
    for (auto& resource : configNode->resources) {
        for (auto& variant : resource.GetVariants()) {
            std::erase(files, AssetsUtility::GetVariantCachePath(resource, variant));
            // A copy under the variant's former path is still its own: the first use moves it.
            if (!variant.serverRelativePath.empty())
                std::erase(files, AssetsUtility::GetFilePathInCache(variant.serverRelativePath));
        }
    }
    for (const auto& file : files) {
        Log::InfoFormat("Removed undefined assets resource from the cache: {0}", file);
        Cache::DeleteFile(file, true);
    }
    const auto retention = configNode->TemporaryResourcesRetentionTimeSpan();
    const auto now = Cache::Now();
    for (const auto& file : Cache::GetFilesInDirectory(Cache::TemporaryFilesRelativePath)) {
        // Only files unused for longer than the retention time go. With a retention of 7 days, a
        // file last used exactly 7 days ago stays, and one last used 8 days ago is removed.
        if (now - Cache::GetLastAccessTimeToFile(file) <= retention) continue;
        Log::InfoFormat("Removed unused assets temporary file from the cache: {0}", file);
        Cache::DeleteFile(file, false);
    }
    // No download runs yet: a partial file is what a killed process left behind.
    for (auto dir : {Cache::ResourcesRelativePath, Cache::TemporaryFilesRelativePath}) {
        for (const auto& partial : Cache::GetPartialFilesInDirectory(dir)) {
            Log::InfoFormat("Removed an unfinished download from the cache: {0}", partial);
            Utility::FileUtility::DeleteFile(partial, Cache::CacheTargetDirectory);
        }
    }
}

void AssetsService::AddDefaultVariant(std::string variantIdentifier) {
    // The list is used when a caller names no variant, and entries keep the order in which they
    // were added. Initialize and Deinitialize both clear it, so defaults have to be added after
    // Initialize.
    defaultVariants.push_back(std::move(variantIdentifier));
}

// Finds the resource and variant and works out where its cached file belongs. An empty cachePath
// in the result means a name was refused, and callers must test for it before using the path. The
// pointers lead into the configuration, so they are valid only while that is alive.
AssetsService::Located AssetsService::Locate(std::string_view resourceIdentifier, Variant variant) {
    if (!configNode)
        throw std::invalid_argument("Could not find resource named \"" + std::string(resourceIdentifier) +
                                    "\" in Assets config.");
    Config::AssetsResource& resource = configNode->FindResource(resourceIdentifier);
    Config::AssetsResourceVariant& v = variant ? resource.GetVariant(*variant) : resource.GetVariant(defaultVariants);
    Located at{&resource, &v, {}, {}};
    // The label starts with a space so that it can directly follow the quoted resource name in log
    // lines: variant "hd" of "crate" reads as "crate" variant "hd". It stays empty for a variant
    // without an identifier.
    if (!v.identifier.empty()) at.label = Utility::Format(" variant \"{0}\"", {v.identifier});
    // The checks stop at the first refusal, so one call logs at most one error line. The finished
    // path is checked as well as its parts, and only when the parts have passed.
    bool safe = CheckName(resource.identifier, "identifier", resource.identifier) &&
                (v.identifier.empty() || CheckName(v.identifier, "variant identifier", resource.identifier));
    std::string path = AssetsUtility::GetVariantCachePath(resource, v);
    if (safe && CheckName(path, "cache path", resource.identifier)) at.cachePath = std::move(path);
    return at;
}

const Config::AssetsServerConfig& AssetsService::ServerOf(const Config::AssetsResourceVariant& variant) const {
    // The URL alone decides: a custom server configuration with an empty URL is ignored as a
    // whole, including its other settings. The result is a reference into the variant or the
    // configuration, not a copy.
    return variant.customServerConfig.url.empty() ? configNode->serverConfig : variant.customServerConfig;
}

bool AssetsService::StreamingCopyUsable(const Located& at) const {
    const auto& v = *at.variant;
    // The shipped version must be at least the required one. With version 3 required, a shipped 2
    // is rejected, while 3 and 4 are accepted if the file exists.
    if (v.streamingAssetsPath.empty() || v.versionInStreamingAssets < v.requiredVersion) return false;
    if (!CheckName(v.streamingAssetsPath, "shipped path", at.resource->identifier)) return false;
    return Utility::FileUtility::FileExists(v.streamingAssetsPath, TargetDirectory::StreamingAssets);
}

// Looks for a current copy under the path derived from the server path, where CleanCache also
// expects older copies. Nothing is moved here; the callers do that.
std::optional<std::string> AssetsService::UpToDateLegacyCopy(const Located& at) const {
    const auto& v = *at.variant;
    if (v.serverRelativePath.empty()) return std::nullopt;
    std::string legacy = AssetsUtility::GetFilePathInCache(v.serverRelativePath);
    std::string why;
    // A refused name simply means there is no such copy. The reason is dropped and not logged,
    // unlike in CheckName.
    if (!AssetsUtility::IsSafeCacheName(legacy, &why)) return std::nullopt;
    if (!Cache::IsCachedVersionUpToDate(legacy, v.requiredVersion)) return std::nullopt;
    return legacy;
}

bool AssetsService::CacheUpToDate(const Located& at) const {
    // The empty test comes first, so a variant whose name was refused is never looked up in the
    // cache.
    return !at.cachePath.empty() && Cache::IsCachedVersionUpToDate(at.cachePath, at.variant->requiredVersion);
}

bool AssetsService::IsDownloadingResource(std::string_view resourceIdentifier, Variant variant) {
    return Locate(resourceIdentifier, variant).variant->IsDownloading();
}

std::shared_ptr<AssetRequest> AssetsService::GetCurrentDownloadRequest(std::string_view resourceIdentifier,
                                                                       Variant variant) {
    return Locate(resourceIdentifier, variant).variant->DownloadRequest;
}

void AssetsService::CancelDownload(std::string_view resourceIdentifier, Variant variant) {
    Located at = Locate(resourceIdentifier, variant);
    // A copy of the pointer, because cancelling can run the callback that clears the variant's
    // field while the request is still in use.
    auto request = at.variant->DownloadRequest;
    if (!request) {
        if (variant)
            Log::WarningFormat(
                "There is no asset download request being active for the resource: {0} with variant {1}.",
                resourceIdentifier, *variant);
        else
            Log::WarningFormat("There is no asset download request being active for the resource: {0}.",
                               resourceIdentifier);
        return;
    }
    // A request that has moved on from downloading to loading is left alone, without a warning.
    if (request->State() == AssetRequestState::Downloading) request->CancelDownload();
}

bool AssetsService::IsResourceUpToDate(std::string_view resourceIdentifier, Variant variant) {
    Located at = Locate(resourceIdentifier, variant);
    // A current copy under the former path does not count until a load or download has moved it to
    // the new one.
    return StreamingCopyUsable(at) || CacheUpToDate(at);
}

void AssetsService::DeleteCachedResource(std::string_view resourceIdentifier, Variant variant) {
    Located at = Locate(resourceIdentifier, variant);
    // Only the cached file is deleted. If a usable shipped copy exists, IsResourceUpToDate still
    // returns true afterwards.
    if (!at.cachePath.empty()) Cache::DeleteFile(at.cachePath, true);
}

// Makes the file available without loading it. A refused name fails first; a current cached,
// former or shipped copy succeeds without a download; a variant already being downloaded fails;
// only then does a new download start. In the cases settled early, the callbacks run before this
// method returns.
void AssetsService::DownloadResource(std::string_view resourceIdentifier, Variant variant,
                                     ProgressCallback progressChangedTo, FileCallback succeeded, FileCallback failed) {
    Located at = Locate(resourceIdentifier, variant);
    auto& v = *at.variant;
    const std::int32_t timeout = configNode->timeout;
    // Built only when called, so the branches below can leave the address empty when no server URL
    // is configured.
    auto url = [&] { return AssetsUtility::CombineUri(ServerOf(v).url, v.serverRelativePath); };
    // Progress goes to 1 before the callback even when the outcome is a failure, so a progress
    // display does not remain unfinished.
    auto report = [&](const std::shared_ptr<AssetFileDownloadRequest>& r, const FileCallback& callback) {
        if (progressChangedTo) progressChangedTo(1.0f);
        if (callback) callback(r);
    };
    if (at.cachePath.empty()) {
        report(Finalized(ServerOf(v).url.empty() ? std::string() : url(), {}, v.requiredVersion, timeout, false,
                         AssetsRequestStatusCode::BadWebRequest),
               failed);
        return;
    }
    bool upToDate = CacheUpToDate(at);
    if (!upToDate) {
        if (auto legacy = UpToDateLegacyCopy(at)) {
            // Both paths can be the same, and then there is nothing to move.
            if (*legacy != at.cachePath) {
                Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", at.resource->identifier, at.label);
                Cache::MoveFile(*legacy, at.cachePath);
            }
            // Asked again after the move, so if the file did not arrive, the method goes on to the
            // shipped copy or a new download.
            upToDate = CacheUpToDate(at);
        }
    }
    if (upToDate || StreamingCopyUsable(at)) {
        report(Finalized(ServerOf(v).url.empty() ? std::string() : url(), at.cachePath, v.requiredVersion, timeout,
                         true, AssetsRequestStatusCode::Success),
               succeeded);
        return;
    }
    // A second caller is not attached to the running download: it gets its own request, which
    // fails with AlreadyDownloading (402).
    if (v.IsDownloading()) {
        report(Finalized(url(), at.cachePath, v.requiredVersion, timeout, false,
                         AssetsRequestStatusCode::AlreadyDownloading),
               failed);
        return;
    }
    auto download = std::make_shared<AssetFileDownloadRequest>(url(), at.cachePath, v.requiredVersion, timeout, false);
    // This plain request stands for the download on the variant, so that
    // GetCurrentDownloadRequest, CancelDownload and Deinitialize can reach it. No asset is loaded
    // through it.
    auto request = std::make_shared<AssetRequest>();
    request->SetState(AssetRequestState::Downloading);
    request->FileDownloadRequest = download;
    v.DownloadRequest = request;
    Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", at.resource->identifier, at.label);
    Config::AssetsResourceVariant* variantState = &v;
    // Capturing configNode keeps the variant's storage alive even after Deinitialize has reset the
    // member, so the raw pointer stays valid. The comparison protects the mark of a newer
    // download.
    auto clear = [variantState, request, owner = configNode] {
        if (variantState->DownloadRequest == request) variantState->DownloadRequest = nullptr;
    };
    std::weak_ptr<AssetRequest> weak = request;
    download->StartDownload(
        [weak, progressChangedTo](float value) {
            if (auto r = weak.lock(); r && !r->IsDone()) r->SetProgress(value);
            if (progressChangedTo) progressChangedTo(value);
        },
        [request, clear, succeeded](const std::shared_ptr<IAssetFileDownloadRequest>& d) {
            // A request that was finished earlier, for example by a cancel, keeps its outcome. The
            // caller's callback still runs.
            if (!request->IsDone()) {
                request->SetStatusCode(AssetsRequestStatusCode::Success);
                request->Finish(true);
            }
            // The mark is cleared before the caller is told, so a callback may start the same
            // download again without running into this one.
            clear();
            if (succeeded) succeeded(d);
        },
        [request, clear, failed](const std::shared_ptr<IAssetFileDownloadRequest>& d) {
            if (!request->IsDone()) {
                request->SetError(d->Error());
                request->SetStatusCode(d->StatusCode());
                request->SetState(AssetRequestState::Idle);
                request->Finish(false);
            }
            clear();
            if (failed) failed(d);
        });
}

void AssetsService::DownloadTemporaryResource(std::string_view url, std::uint32_t resourceVersion,
                                              ProgressCallback progressChangedTo, FileCallback succeeded,
                                              FileCallback failed) {
    // URL resources also work while no configuration is held, with the default timeout.
    const std::int32_t timeout = configNode ? configNode->timeout : Config::AssetsConfigNode::DefaultTimeout;
    if (url.empty()) {
        Log::ErrorFormat("Invalid url `{0}`.", url);
        if (progressChangedTo) progressChangedTo(1.0f);
        // For an empty URL no request object exists, so the failure callback receives null and
        // must be ready for it.
        if (failed) failed(nullptr);
        return;
    }
    bool upToDate = false;
    // A cached path alone is not enough: the copy may exist but be older than the requested
    // version, and then it is downloaded again.
    if (auto cached = Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate); cached && upToDate) {
        if (progressChangedTo) progressChangedTo(1.0f);
        if (succeeded)
            succeeded(Finalized(std::string(url), *cached, resourceVersion, timeout, true,
                                AssetsRequestStatusCode::Success));
        return;
    }
    std::optional<AssetMetadata> meta;
    std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, &meta);
    // The known extension is cut off because the download may add one from the content type. If
    // the path ends in "abc.png" and the recorded extension is ".png", four characters go and
    // "abc" remains.
    if (meta) path.resize(path.size() - meta->fileExtension.size());
    Log::InfoFormat("Downloading resource \"{0}\" from remote server...", url);
    // A refused name fails inside StartDownload with status 400 and one error line.
    auto download = std::make_shared<AssetFileDownloadRequest>(std::string(url), path, resourceVersion, timeout, true);
    AssetsResourcesLoader::DownloadFromRemote(download, std::move(progressChangedTo), std::move(succeeded),
                                              std::move(failed));
}

bool AssetsService::IsTemporaryResourceUpToDate(std::string_view url, std::uint32_t resourceVersion) {
    // Starts as false, so a lookup that finds nothing and leaves the flag alone gives the right
    // answer. The returned path is not needed.
    bool upToDate = false;
    Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate);
    return upToDate;
}

void AssetsService::DeleteTemporaryResource(std::string_view url) {
    std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, nullptr);
    // A refused name is skipped silently: nothing is deleted or logged.
    if (AssetsUtility::IsSafeCacheName(path)) Cache::DeleteFile(path, true);
}

std::string AssetsService::GetCachedResourcePath(std::string_view resourceIdentifier, Variant variant) {
    Located at = Locate(resourceIdentifier, variant);
    if (at.cachePath.empty()) return {};
    // The path is returned whether or not the file is there, so it tells where the cached copy
    // belongs, not that it exists.
    return Utility::FileUtility::GetGlobalPathToFile(at.cachePath, Cache::CacheTargetDirectory);
}

std::optional<std::string> AssetsService::GetCachedTemporaryResourcePath(std::string_view url) {
    bool upToDate = false;
    auto path = Cache::GetCachedFilePathForUrl(url, 0, upToDate);
    // The flag is ignored on purpose of the lookup alone: any cached copy's path is returned, even
    // an outdated one.
    if (!path) return std::nullopt;
    return Utility::FileUtility::GetGlobalPathToFile(*path, Cache::CacheTargetDirectory);
}

// Chooses the source for a configured load. Each branch either finishes the request or hands it to
// AssetsResourcesLoader, so callers have nothing left to do afterwards.
void AssetsService::LoadConfigured(const std::shared_ptr<AssetRequest>& request, Located& at) {
    auto& v = *at.variant;
    const std::string& id = at.resource->identifier;
    // Tried before the cache path is tested, so a resource whose cache name was refused can still
    // be loaded from its shipped copy. DownloadResource tests the cache path first.
    if (StreamingCopyUsable(at)) {
        // Only a warning: with version 4 required and 5 shipped, the shipped file is still loaded.
        if (v.versionInStreamingAssets > v.requiredVersion)
            Log::WarningFormat(
                "Resource \"{0}\"{1} version in streaming assets is higher than required. It can cause unexpected "
                "error in future updates.",
                id, at.label);
        Log::InfoFormat("Loading resource \"{0}\"{1} from streaming assets...", id, at.label);
        AssetsResourcesLoader::LoadResourceFromFile(request, v.streamingAssetsPath, TargetDirectory::StreamingAssets);
        return;
    }
    if (at.cachePath.empty()) {
        request->SetError(Refusal(id));
        request->SetStatusCode(AssetsRequestStatusCode::BadWebRequest);
        request->Finish(false);
        return;
    }
    // Three cases meet here. A current copy under the former path is moved first, and a current
    // cached file needs nothing; both go on to the load at the end. Only when neither exists does
    // the branch below download or refuse, and it returns by itself.
    if (auto legacy = UpToDateLegacyCopy(at); legacy && !CacheUpToDate(at)) {
        if (*legacy != at.cachePath) {
            Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", id, at.label);
            Cache::MoveFile(*legacy, at.cachePath);
        }
    } else if (!CacheUpToDate(at)) {
        // The new request does not wait for the running download but fails at once, so the caller
        // has to try again later.
        if (v.IsDownloading()) {
            request->SetState(AssetRequestState::Idle);
            request->SetStatusCode(AssetsRequestStatusCode::AlreadyDownloading);
            request->SetError(
                "Another request is already downloading the resource variant. Check if any request is downloading "
                "the variant before starting the download. ");
            request->Finish(false);
            return;
        }
        Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", id, at.label);
        // The configuration is passed as the owner, so the variant outlives the download even if
        // the service is deinitialized meanwhile.
        AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(request, ServerOf(v), *at.resource, v,
                                                                 configNode->timeout, configNode);
        return;
    }
    Log::InfoFormat("Loading resource \"{0}\"{1} from local cache...", id, at.label);
    AssetsResourcesLoader::LoadResourceFromFile(request, at.cachePath, Cache::CacheTargetDirectory);
}

void AssetsService::LoadTemporary(const std::shared_ptr<AssetRequest>& request, std::string_view url,
                                  std::uint32_t version) {
    bool upToDate = false;
    auto cached = Cache::GetCachedFilePathForUrl(url, version, upToDate);
    // An outdated copy is treated like a missing one and leads to a new download.
    if (cached && upToDate) {
        Log::InfoFormat("Will load resource '{0}' from local cache under path '{1}'.", url, *cached);
        AssetsResourcesLoader::LoadResourceFromFile(request, *cached, Cache::CacheTargetDirectory);
        return;
    }
    Log::InfoFormat("Will download resource '{0}' from remote server.", url);
    std::optional<AssetMetadata> meta;
    std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, &meta);
    // As in DownloadTemporaryResource, the extension is removed because the download can add its
    // own. The load then uses the path reported by the download, not this one.
    if (meta) path.resize(path.size() - meta->fileExtension.size());
    AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(
        request, path, std::string(url), version, configNode ? configNode->timeout : Config::AssetsConfigNode::DefaultTimeout);
}

std::shared_ptr<TextureRequest> AssetsService::LoadTexture(std::string_view resourceIdentifier, Variant variant,
                                                           TextureCallback ended, TextureCallback progressUpdated) {
    // Resolved before the request is created, so when Locate throws, no request exists and no
    // callback is called.
    Located at = Locate(resourceIdentifier, variant);
    auto request = std::make_shared<TextureRequest>();
    // Handlers must be attached before the load begins: a texture that is already on disk finishes
    // inside LoadConfigured, and a handler added afterwards would come too late.
    if (ended) request->Finished.Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated.Add(std::move(progressUpdated));
    LoadConfigured(request, at);
    return request;
}

std::shared_ptr<TextureRequest> AssetsService::LoadTemporaryTexture(std::string_view url, std::uint32_t resourceVersion,
                                                                    TextureCallback ended,
                                                                    TextureCallback progressUpdated) {
    auto request = std::make_shared<TextureRequest>();
    if (ended) request->Finished.Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated.Add(std::move(progressUpdated));
    // Takes no part in the variant bookkeeping, so two calls for the same uncached URL each start
    // a download of their own.
    LoadTemporary(request, url, resourceVersion);
    return request;
}

std::shared_ptr<BundleRequest> AssetsService::LoadBundle(std::string_view resourceIdentifier, Variant variant,
                                                         BundleCallback ended, BundleCallback progressUpdated) {
    Located at = Locate(resourceIdentifier, variant);
    auto request = std::make_shared<BundleRequest>();
    if (ended) request->Finished.Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated.Add(std::move(progressUpdated));
    // A bundle already in memory is reused, since loading it a second time can fail. It is matched
    // by name only, without comparing versions, and before any file is considered. Without a
    // configured name there is nothing to compare.
    if (!at.variant->resourceName.empty()) {
        for (const auto& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
            if (bundle->name() != at.variant->resourceName) continue;
            Log::InfoFormat("Loading asset bundle \"{0}\" from memory...", at.variant->resourceName);
            request->Bundle = bundle;
            request->SetStatusCode(AssetsRequestStatusCode::Success);
            // The request is complete before the caller receives it, so a caller must check IsDone
            // and not rely on a later callback.
            request->Finish(true);
            return request;
        }
    }
    LoadConfigured(request, at);
    return request;
}

std::shared_ptr<BundleRequest> AssetsService::LoadTemporaryBundle(std::string_view url, std::uint32_t resourceVersion,
                                                                  BundleCallback ended, BundleCallback progressUpdated) {
    auto request = std::make_shared<BundleRequest>();
    if (ended) request->Finished.Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated.Add(std::move(progressUpdated));
    // Loaded bundles are not searched here, because a URL supplies no bundle name to compare with.
    LoadTemporary(request, url, resourceVersion);
    return request;
}

// These objects register the interface and the class under their names while static objects are
// being initialized, so no explicit call is needed.
static const Utility::InterfaceRegistration<IAssetsService> assetsInterface{"Lumenor.Assets.IAssetsService"};
static const Utility::ClassRegistration<AssetsService, IAssetsService, IService> assetsClass{
    "Lumenor.Assets.AssetsService"};
// The routine host is initialized first because bundle loads need it to spread over frames.
// Without it, LoadBundleFromFile blocks until the bundle is loaded.
static const ServiceRegistration<AssetsService, IAssetsService> assetsService{
    {.initializeAfter = {&Utility::Type::Of<IRoutineHostService>()}}};

}  // namespace Lumenor::Assets
