/*
 * Keeps one AssetRequest per address and moves it from the queue through a limited number of
 * download slots to the ads that need it. QueueAssetDownload creates or joins a request,
 * StartNextDownload takes a slot and calls the downloader, and OnSucceeded or OnFailed returns the
 * slot and starts the next. Requests stay in the map after completion, which is how later ads find
 * a finished path, and they keep their AdData alive as long as the manager lives.
 */
#include "sdk/crosspromo/AssetsDownloadManager.h"

#include <algorithm>

#include "sdk/assets/IAssetsService.h"
#include "sdk/core/Core.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/logging/Log.h"

namespace Lumenor::CrossPromo {
namespace {

constexpr std::uint32_t kCreativeVersion = 1;

// The default downloader. With no assets service it must still call failed, because the caller has
// already taken a slot that only a completion gives back. The lambdas copy url and the callbacks
// since they may run after this function has returned.
void DownloadWithAssetsService(const std::string& url, AssetsDownloadManager::Succeeded succeeded,
                               AssetsDownloadManager::Failed failed) {
    auto assets = Core::GetService<Assets::IAssetsService>();
    if (!assets) {
        Log::ErrorFormat("[CP] No assets service to download {0}", url);
        failed(url);
        return;
    }
    assets->DownloadTemporaryResource(
        url, kCreativeVersion, {},
        [url, succeeded](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
            succeeded(url, request ? request->DestinationPath() : std::string());
        },
        [url, failed](const std::shared_ptr<Assets::IAssetFileDownloadRequest>&) { failed(url); });
}

}  // namespace

AssetsDownloadManager::AssetsDownloadManager() : self_(std::make_shared<AssetsDownloadManager*>(this)) {}

// Clearing the shared cell makes a late completion do nothing, even one that has already locked
// its weak pointer.
AssetsDownloadManager::~AssetsDownloadManager() { *self_ = nullptr; }

void AssetsDownloadManager::SetDownloader(Downloader downloader) { downloader_ = std::move(downloader); }

void AssetsDownloadManager::QueueAssetDownload(const std::string& remoteUrl, bool isContent,
                                               std::shared_ptr<AdData> element, float priority) {
    std::lock_guard lock(requestLock);
    // A known address is in one of three states: finished, so the path is copied at once; waiting,
    // so its priority is raised; or already out of the queue, where the ad is just added to
    // elements and OnSucceeded fills it in if the download is still running.
    if (auto it = requests.find(remoteUrl); it != requests.end()) {
        AssetRequest& request = *it->second;
        request.elements.push_back(element);
        if (!request.localUrl.empty()) {
            (isContent ? element->localContentAssetUrl : element->localHostAssetUrl) = request.localUrl;
            TraceCrossPromo("download", {{"url", remoteUrl}, {"state", "attached"}});
        } else if (float current = 0; queue.TryGetPriority(it->second, current)) {
            // Lower values are more urgent. Waiting at 8 and asked for again with 4, the request
            // moves to min(4, 2) = 2; asked for with 20, it moves to min(4, 10) = 4.
            const float raised = std::min(current * 0.5f, priority * 0.5f);
            queue.UpdatePriority(it->second, raised);
            TraceCrossPromo("download", {{"url", remoteUrl}, {"state", "shared"}, {"priority", raised}});
        }
    } else {
        auto request = std::make_shared<AssetRequest>();
        request->remoteUrl = remoteUrl;
        request->isContent = isContent;
        request->elements.push_back(std::move(element));
        requests.emplace(remoteUrl, request);
        queue.Enqueue(request, priority);
        TraceCrossPromo("download", {{"url", remoteUrl}, {"state", "queued"}, {"priority", priority}});
    }
    // The lock is still held here, so a download that completes at once enters OnSucceeded on the
    // same thread and locks again.
    StartNextDownload();
}

bool AssetsDownloadManager::IsQueued(const std::string& assetUrl) const {
    std::lock_guard lock(requestLock);
    auto it = requests.find(assetUrl);
    return it != requests.end() && queue.Contains(it->second);
}

// Compares object addresses, not contents. Ads are not removed from elements, so the answer stays
// true after the download ends.
bool AssetsDownloadManager::IsAttached(const std::string& assetUrl, const AdData* ad) const {
    std::lock_guard lock(requestLock);
    auto it = requests.find(assetUrl);
    if (it == requests.end()) return false;
    const auto& elements = it->second->elements;
    return std::any_of(elements.begin(), elements.end(), [ad](const auto& e) { return e.get() == ad; });
}

void AssetsDownloadManager::StopAllDownloads() { queue.Clear(); }

void AssetsDownloadManager::StartNextDownload() {
    std::shared_ptr<AssetRequest> next;
    {
        std::lock_guard lock(requestLock);
        // With the limit at 3 and three downloads running, the request stays queued until a
        // completion lowers the count and calls this again.
        if (activeDownloads >= maximumActiveDownloads_ || !queue.TryDequeue(next)) return;
        ++activeDownloads;
        next->isBeingDownloaded = true;
    }
    TraceCrossPromo("download", {{"url", next->remoteUrl}, {"state", "started"}});
    std::weak_ptr<AssetsDownloadManager*> weak = self_;
    auto succeeded = [weak](const std::string& url, const std::string& localPath) {
        if (auto self = weak.lock(); self && *self) (*self)->OnSucceeded(url, localPath);
    };
    auto failed = [weak](const std::string& url) {
        if (auto self = weak.lock(); self && *self) (*self)->OnFailed(url);
    };
    (downloader_ ? downloader_ : DownloadWithAssetsService)(next->remoteUrl, succeeded, failed);
}

void AssetsDownloadManager::OnSucceeded(const std::string& url, const std::string& localPath) {
    Log::InfoFormat("[CP] Received asset {0} {1}", url, localPath);
    {
        std::lock_guard lock(requestLock);
        if (auto it = requests.find(url); it != requests.end()) {
            AssetRequest& request = *it->second;
            request.isBeingDownloaded = false;
            request.localUrl = localPath;
            for (const auto& ad : request.elements)
                (request.isContent ? ad->localContentAssetUrl : ad->localHostAssetUrl) = localPath;
            TraceCrossPromo("download", {{"url", url}, {"state", "finished"}, {"ads", request.elements.size()}});
        } else {
            Log::WarningFormat("[CP] Could not find matching request for url {0}", url);
        }
        // The slot is returned even when no request matches, since it was taken when the download
        // started; otherwise the limit would shrink for good.
        --activeDownloads;
    }
    StartNextDownload();
}

// The request keeps its empty localUrl and is no longer queued, so a later QueueAssetDownload for
// the address neither attaches a path nor starts a download.
void AssetsDownloadManager::OnFailed(const std::string& url) {
    {
        std::lock_guard lock(requestLock);
        --activeDownloads;
        if (auto it = requests.find(url); it != requests.end()) it->second->isBeingDownloaded = false;
    }
    Log::ErrorFormat("[CP] Could not download asset {0}", url);
    TraceCrossPromo("download", {{"url", url}, {"state", "failed"}});
    StartNextDownload();
}

}  // namespace Lumenor::CrossPromo
