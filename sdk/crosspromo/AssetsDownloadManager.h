#pragma once
// Downloads the creatives of queued ads as temporary resources of the assets service, a few at
// a time (MaximumActiveDownloads), most urgent first, with one download per address shared by
// every ad that uses it. An address asked for again while it waits moves forward (its priority
// value halves); one already downloaded is attached to a new ad at once; one that failed is not
// tried again for the life of the downloader.
//
// Completions arrive on the main thread; a creative already in the cache completes inside
// QueueAssetDownload, which is why requestLock is re-entrant. Where the bytes land is the
// assets service's business: it names cache files from a hash of the address and refuses any
// name that would leave the cache.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/crosspromo/AdData.h"
#include "sdk/crosspromo/PriorityQueue.h"

namespace Lumenor::CrossPromo {

class AssetRequest {
public:
    std::string remoteUrl;
    std::string localUrl;
    bool isContent = false;
    bool isBeingDownloaded = false;
    std::vector<std::shared_ptr<AdData>> elements;
};

class AssetsDownloadManager {
public:
    // Downloads `url`; exactly one of the callbacks runs (on the main thread), now or later.
    using Succeeded = std::function<void(const std::string& url, const std::string& localPath)>;
    using Failed = std::function<void(const std::string& url)>;
    using Downloader = std::function<void(const std::string& url, Succeeded, Failed)>;

    AssetsDownloadManager();
    ~AssetsDownloadManager();
    AssetsDownloadManager(const AssetsDownloadManager&) = delete;
    AssetsDownloadManager& operator=(const AssetsDownloadManager&) = delete;

    void QueueAssetDownload(const std::string& remoteUrl, bool isContent, std::shared_ptr<AdData> element,
                            float priority);
    // Whether the address waits in the queue (running and finished downloads do not count).
    bool IsQueued(const std::string& assetUrl) const;
    // Whether `ad` waits on (or already has) the download of the address.
    bool IsAttached(const std::string& assetUrl, const AdData* ad) const;
    // Empties the waiting queue; running downloads finish on their own.
    void StopAllDownloads();

    std::int32_t MaximumActiveDownloads() const { return maximumActiveDownloads_; }
    void SetMaximumActiveDownloads(std::int32_t value) { maximumActiveDownloads_ = value; }
    std::int32_t ActiveDownloads() const { return activeDownloads; }

    // Replaces the assets service as the one that fetches (null restores it).
    void SetDownloader(Downloader downloader);

private:
    void StartNextDownload();
    void OnSucceeded(const std::string& url, const std::string& localPath);
    void OnFailed(const std::string& url);

    mutable std::recursive_mutex requestLock;
    std::map<std::string, std::shared_ptr<AssetRequest>> requests;
    PriorityQueue::SimplePriorityQueue<std::shared_ptr<AssetRequest>, float> queue;
    std::int32_t activeDownloads = 0;
    std::int32_t maximumActiveDownloads_ = 3;
    Downloader downloader_;
    // Completions of downloads that outlive the manager find it gone.
    std::shared_ptr<AssetsDownloadManager*> self_;
};

}  // namespace Lumenor::CrossPromo
