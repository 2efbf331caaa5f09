/*
 * Carries an asset request from a file, or from a download followed by that file, to its finished
 * state. LoadResourceFromFile picks the loader by the request's dynamic type: a texture ends
 * inside the call, while a bundle joins a shared pending list and is polled by a routine once per
 * frame. The download functions reach the same entry point through OnDownloaded, and their
 * failures go through OnDownloadFailed. Bundle or texture, error and status are stored on the
 * request before Finish is called, so whatever Finish sets off sees the final values.
 */
#include "sdk/assets/AssetsResourcesLoader.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/data/AssetBundle.h"
#include "engine/render/Texture.h"
#include "sdk/assets/AssetsUtility.h"
#include "sdk/assets/Cache.h"
#include "sdk/core/Core.h"
#include "sdk/core/IRoutineHostService.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/Exceptions.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Assets {
namespace {

constexpr const char* kTextureError = "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.";
constexpr const char* kBundleError =
    "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.";

// A bundle load under way: the request and the engine's load.
struct PendingBundle {
    std::shared_ptr<BundleRequest> request;
    std::shared_ptr<engine::AssetBundleCreateRequest> load;
};
// Holds the bundle loads that a routine has in hand, so that AbandonPendingBundleLoads can end
// them even if their routines are not stepped again. The list shares ownership of each entry with
// the routine that polls it.
std::vector<std::shared_ptr<PendingBundle>>& Pending() {
    static std::vector<std::shared_ptr<PendingBundle>> pending;
    return pending;
}
void Forget(const std::shared_ptr<PendingBundle>& p) {
    // Compares pointers, so removing an entry that is no longer listed does nothing. That happens
    // when AbandonPendingBundleLoads has already emptied the list.
    std::erase(Pending(), p);
}

// Gives up a bundle load: nothing is loaded and the request ends as closed by the client.
void Abandon(PendingBundle& p) {
    if (p.load) p.load->Abandon();
    p.request->SetProgress(0);
    p.request->Bundle = nullptr;
    p.request->SetStatusCode(AssetsRequestStatusCode::ClientClosedRequest);
    p.request->SetError(GetMessage(AssetsRequestStatusCode::ClientClosedRequest));
    p.request->Finish(false);
}

// Whether the request's load finished; if so the request is finished too.
bool Settle(PendingBundle& p) {
    // A load still running leaves the request untouched, so BundleLoad can call this again on the
    // next frame.
    if (!p.load->isDone()) return false;
    p.request->Bundle = p.load->assetBundle();
    // A load can be done and still have no bundle. The engine's own reason goes to the log, while
    // the request carries the fixed text.
    if (!p.request->Bundle) {
        if (!p.load->error().empty()) Log::Warning(p.load->error());
        p.request->SetError(kBundleError);
        p.request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    } else {
        p.request->SetStatusCode(AssetsRequestStatusCode::Success);
    }
    // The status set just above decides the outcome: Success is 0 and finishes as true,
    // ResourceLoadFailed is 200 and finishes as false.
    p.request->Finish(p.request->StatusCode() == 0);
    return true;
}

// The pending entry is taken by value so that the coroutine keeps it alive between frames. The
// loop also ends when the request was finished from elsewhere, and the entry leaves the list on
// each of these ways out.
engine::Routine BundleLoad(std::shared_ptr<PendingBundle> p) {
    while (!p->request->IsDone()) {
        // Settling comes before the shutdown check, so a load that is already complete still
        // delivers its bundle while the core is deinitializing.
        if (Settle(*p)) break;
        if (Core::IsDeinitializing()) {
            Abandon(*p);
            break;
        }
        p->request->SetProgress(p->load->progress());
        co_await engine::NextFrame();
    }
    Forget(p);
}

// The downloaded file's load, or the download's failure, for `request`.
void OnDownloaded(const std::shared_ptr<AssetRequest>& request, const std::string& relativePath) {
    if (request->IsDone()) return;  // cancelled meanwhile
    AssetsResourcesLoader::LoadResourceFromFile(request, relativePath, Cache::CacheTargetDirectory);
}
void OnDownloadFailed(const std::shared_ptr<AssetRequest>& request, const IAssetFileDownloadRequest& download) {
    if (request->IsDone()) return;  // cancelled meanwhile
    // The download's error and status are copied unchanged, so the asset request reports the same
    // failure as the download it was waiting for.
    request->SetError(download.Error());
    request->SetStatusCode(download.StatusCode());
    request->SetState(AssetRequestState::Idle);
    request->Finish(false);
}

}  // namespace

void AssetsResourcesLoader::DownloadFromRemote(const std::shared_ptr<AssetFileDownloadRequest>& request,
                                               IAssetFileDownloadRequest::ProgressCallback downloadProgressChangedTo,
                                               IAssetFileDownloadRequest::Callback downloadSucceeded,
                                               IAssetFileDownloadRequest::Callback downloadFailed) {
    request->StartDownload(std::move(downloadProgressChangedTo), std::move(downloadSucceeded),
                           std::move(downloadFailed));
}

void AssetsResourcesLoader::LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request,
                                                 std::string_view relativePath, TargetDirectory targetDirectory) {
    // Set before the type is known, which is why the unsupported case below has to put the state
    // back to Idle.
    request->SetState(AssetRequestState::Loading);
    if (auto bundle = std::dynamic_pointer_cast<BundleRequest>(request)) {
        LoadBundleFromFile(bundle, relativePath, targetDirectory);
        return;
    }
    if (auto texture = std::dynamic_pointer_cast<TextureRequest>(request)) {
        LoadTexture(texture, relativePath, targetDirectory);
        return;
    }
    request->SetState(AssetRequestState::Idle);
    // Applied to a reference to a polymorphic object, typeid gives the dynamic type, so the
    // message names the actual class of the request and not the base. A plain AssetRequest, like
    // the one AssetsService::DownloadResource creates, would end here.
    const AssetRequest& unsupported = *request;
    Exceptions::Throw(std::invalid_argument("Unsupported AssetRequest type: " +
                                            Utility::detail::DottedCppName(typeid(unsupported).name()) + "."));
}

void AssetsResourcesLoader::LoadTexture(const std::shared_ptr<TextureRequest>& request, std::string_view relativePath,
                                        TargetDirectory targetDirectory) {
    std::shared_ptr<engine::Texture2D> texture;
    // An unreadable file and bytes that LoadImage rejects both leave the texture null, so they
    // share one error text and the status ResourceLoadFailed.
    if (auto bytes = Utility::FileUtility::ReadBinaryFile(relativePath, targetDirectory)) {
        texture = std::make_shared<engine::Texture2D>(2, 2);
        if (!texture->LoadImage(*bytes)) texture.reset();
    }
    if (!texture) {
        request->SetError(kTextureError);
        request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    } else {
        texture->SetName(std::string(relativePath));
        request->LoadedTexture = std::move(texture);
        request->SetStatusCode(AssetsRequestStatusCode::Success);
    }
    request->Finish(request->StatusCode() == 0);
}

// Works without a request: the caller gets only the texture or null, and nothing is logged to tell
// a missing file from an undecodable one.
std::shared_ptr<engine::Texture2D> AssetsResourcesLoader::LoadTexture(const std::string& texturePath) {
    auto bytes = Utility::FileUtility::ReadBinaryFile(texturePath, TargetDirectory::Global);
    if (!bytes) return nullptr;
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    if (!texture->LoadImage(*bytes)) return nullptr;
    return texture;
}

void AssetsResourcesLoader::LoadBundleFromFile(const std::shared_ptr<BundleRequest>& request,
                                               std::string_view relativePath, TargetDirectory targetDirectory) {
    const std::string path = Utility::FileUtility::GetGlobalPathToFile(relativePath, targetDirectory);
    // The host decides how the load runs. Without one, the request is already finished when this
    // function returns; with one, it normally finishes in a later frame, and callers must cope
    // with both.
    auto host = Core::GetService<IRoutineHostService>();
    if (!host) {
        // Without a routine host nothing steps a load across frames: it runs to its end now.
        std::string why;
        request->Bundle = engine::AssetBundle::LoadFromFile(path, &why);
        if (!request->Bundle) {
            Log::Warning(why);
            request->SetError(kBundleError);
            request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
        } else {
            request->SetStatusCode(AssetsRequestStatusCode::Success);
        }
        request->Finish(request->StatusCode() == 0);
        return;
    }
    auto p = std::make_shared<PendingBundle>();
    p->request = request;
    p->load = engine::AssetBundle::LoadFromFileAsync(path);
    // The entry must be listed before the routine starts. If the first step settles the load,
    // BundleLoad calls Forget at once, and adding the entry afterwards would leave a finished load
    // in the list.
    Pending().push_back(p);
    // The routine's first step runs inside StartRoutine.
    if (!host->StartRoutine(BundleLoad(p))) {
        Forget(p);
        Abandon(*p);
    }
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                              std::string relativeSavePath, std::string url,
                                                              std::uint32_t version, std::int32_t timeout) {
    request->SetState(AssetRequestState::Downloading);
    auto download = std::make_shared<AssetFileDownloadRequest>(std::move(url), std::move(relativeSavePath), version,
                                                               timeout, true);
    request->FileDownloadRequest = download;
    // The progress callback holds the request weakly and ignores one that is done, so late
    // progress cannot change a finished request. The success and failure callbacks hold it
    // strongly, because they have to finish it.
    std::weak_ptr<AssetRequest> weak = request;
    download->StartDownload(
        [weak](float progress) {
            if (auto r = weak.lock(); r && !r->IsDone()) r->SetProgress(progress);
        },
        [request](const std::shared_ptr<IAssetFileDownloadRequest>& d) {
            // The file may have taken the extension of its content type.
            OnDownloaded(request, std::static_pointer_cast<AssetFileDownloadRequest>(d)->relativeSavePath());
        },
        [request](const std::shared_ptr<IAssetFileDownloadRequest>& d) { OnDownloadFailed(request, *d); });
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                              const Config::AssetsServerConfig& serverConfig,
                                                              const Config::AssetsResource& resource,
                                                              Config::AssetsResourceVariant& variant,
                                                              std::int32_t timeout, std::shared_ptr<const void> owner) {
    request->SetState(AssetRequestState::Downloading);
    // Marks the variant as being downloaded. AssetsService reads this field to find, cancel or
    // refuse to duplicate the download.
    variant.DownloadRequest = request;
    const std::string url = AssetsUtility::CombineUri(serverConfig.url, variant.serverRelativePath);
    const std::string savePath = AssetsUtility::GetVariantCachePath(resource, variant);
    // A configured variant keeps its cache path: its lookups and clean-up know no extension.
    auto download =
        std::make_shared<AssetFileDownloadRequest>(url, savePath, variant.requiredVersion, timeout, false);
    request->FileDownloadRequest = download;
    std::weak_ptr<AssetRequest> weak = request;
    Config::AssetsResourceVariant* v = &variant;
    auto clear = [v, owner, weak] {
        // Cleared only while the variant still refers to this request, so a late callback cannot
        // wipe the mark of a newer download. The captured owner keeps the pointer valid; a caller
        // that passes none must keep the variant alive itself.
        if (auto r = weak.lock(); r && v->DownloadRequest == r) v->DownloadRequest = nullptr;
    };
    download->StartDownload(
        [weak](float progress) {
            if (auto r = weak.lock(); r && !r->IsDone()) r->SetProgress(progress);
        },
        [request, savePath, clear](const std::shared_ptr<IAssetFileDownloadRequest>&) {
            OnDownloaded(request, savePath);
            clear();
        },
        [request, clear](const std::shared_ptr<IAssetFileDownloadRequest>& d) {
            // The mark goes before the request finishes, so a handler that retries at once does
            // not find this ended request on the variant.
            clear();
            OnDownloadFailed(request, *d);
        });
}

void AssetsResourcesLoader::AbandonPendingBundleLoads() {
    // The shared list is emptied first and the loop walks its own copy. Finishing a request can
    // run handlers that start or forget loads, and changing the vector being walked would
    // invalidate the iteration.
    auto pending = std::exchange(Pending(), {});
    for (auto& p : pending)
        if (!p->request->IsDone()) Abandon(*p);
}

}  // namespace Lumenor::Assets
