/*
 * Picks which ad of a placement to show and which creatives to fetch next, both from the same
 * ordered list. GetNextReadyQueueElement returns an ad without ending its turn; Advance ends the
 * turn and asks for another ad's downloads. Finished downloads show up as local paths in the
 * shared AdData records, and the next pick tests those paths. queueLock covers the list, the turn
 * index and the indexes of passed-over ads.
 */
#include "sdk/crosspromo/AdQueue.h"

#include <algorithm>

#include "sdk/crosspromo/AssetsDownloadManager.h"
#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/logging/Log.h"

namespace Lumenor::CrossPromo {

namespace {
constexpr float kDownloadPriority = 2.0f;
}

AdQueue::AdQueue(std::string placement, CrossPromoService& service)
    : placementId(std::move(placement)), service_(service) {}

void AdQueue::Add(std::shared_ptr<AdData> ad) {
    std::lock_guard lock(queueLock);
    queue.push_back(std::move(ad));
}

std::size_t AdQueue::Size() const {
    std::lock_guard lock(queueLock);
    return queue.size();
}

std::int32_t AdQueue::CurrentAdIndex() const {
    std::lock_guard lock(queueLock);
    return currentAdIndex;
}

bool AdQueue::Allowed(const AdData& ad) const {
    return service_.CanShowAd(AdFilterArgs{.bundleId = ad.internalIdentifier,
                                           .numericId = ad.internalIdentifier,
                                           .advertisingIdentifier = {},
                                           .idfv = {},
                                           .name = ad.name});
}

void AdQueue::Advance() {
    {
        std::lock_guard lock(queueLock);
        // The index is not wrapped here: in a queue of 3 the turn after index 2 is 3, which
        // GetNextReadyQueueElement sets back to 0. Until then CurrentAdIndex() reports a value
        // past the last ad.
        ++currentAdIndex;
    }
    QueueNextAdForDownload();
}

void AdQueue::StartDownloadingAssets(std::int32_t adsDownloadedInAdvance) {
    Log::InfoFormat("[CP] Starting assets prewarm for placement {0}", placementId);
    std::int32_t length;
    {
        std::lock_guard lock(queueLock);
        length = static_cast<std::int32_t>(queue.size());
    }
    // Each pass takes the first allowed ad with a creative not yet asked for. With 3 allowed ads
    // and a count of 2, the first pass takes ad 0 and the second ad 1. A count of zero or less
    // starts nothing.
    for (std::int32_t i = 0; i < std::min(adsDownloadedInAdvance, length); ++i) QueueNextAdForDownload();
}

void AdQueue::QueueNextAdForDownload() {
    std::lock_guard lock(queueLock);
    AssetsDownloadManager& downloads = service_.GetAssetsDownloadManager();
    // A creative counts as asked for once this ad waits on its download (waiting, running or
    // done). Asking again for a creative another ad waits on attaches this ad to that download
    // and moves it forward, so a shared creative is fetched once and early.
    auto wanted = [&](bool ready, const std::string& url, const std::shared_ptr<AdData>& ad) {
        return !ready && !downloads.IsAttached(url, ad.get());
    };
    for (const auto& ad : queue) {
        if (ad->ContentAssetReady() && ad->HostAssetReady()) continue;
        if (!Allowed(*ad)) continue;
        bool queuedContent = false;
        if (wanted(ad->ContentAssetReady(), ad->remoteContentAssetUrl, ad)) {
            downloads.QueueAssetDownload(ad->remoteContentAssetUrl, true, ad, kDownloadPriority);
            queuedContent = true;
        }
        if (wanted(ad->HostAssetReady(), ad->remoteHostAssetUrl, ad)) {
            downloads.QueueAssetDownload(ad->remoteHostAssetUrl, false, ad, kDownloadPriority);
            return;
        }
        // Both creatives of one ad go out in the same call. An ad whose missing creatives are
        // already attached has queued nothing, so the loop tries the next one.
        if (queuedContent) return;
    }
}

bool AdQueue::IsAdReadyAtIndex(std::size_t index, bool addToNotReady, bool requireHost, bool requireContent) {
    const AdData& ad = *queue[index];
    if (requireHost && ad.remoteHostAssetUrl.empty()) return false;
    if (requireContent && ad.remoteContentAssetUrl.empty()) return false;
    if (!Allowed(ad)) return false;
    if (ad.ContentAssetReady() && ad.HostAssetReady()) return true;
    // Only a missing creative leads here; an ad that lacks a required address or is rejected by
    // the filter is not remembered for catch-up.
    if (addToNotReady) notReadyElements.push_back(static_cast<std::int32_t>(index));
    return false;
}

bool AdQueue::IsNextAdAvailable(bool requireHostContent, bool requireAssetContent) {
    return GetNextReadyQueueElement(requireHostContent, requireAssetContent) != nullptr;
}

std::shared_ptr<AdData> AdQueue::GetNextReadyQueueElement(bool requireHost, bool requireContent) {
    std::lock_guard lock(queueLock);
    // Until some ad is ready, this scan records nothing and leaves the turn alone, so the first
    // real pick starts at the current turn with an empty catch-up list. Once set, the flag stays
    // set.
    if (!isAnyAdReady) {
        for (std::size_t i = 0; i < queue.size() && !isAnyAdReady; ++i)
            isAnyAdReady = IsAdReadyAtIndex(i, false, requireHost, requireContent);
        if (!isAnyAdReady) return nullptr;
    }
    if (queue.empty()) return nullptr;
    if (currentAdIndex >= static_cast<std::int32_t>(queue.size())) currentAdIndex = 0;

    // Catch-up: an ad passed over earlier is served as soon as it is ready.
    for (auto it = notReadyElements.begin(); it != notReadyElements.end(); ++it) {
        const std::size_t index = static_cast<std::size_t>(*it);
        if (index < queue.size() && IsAdReadyAtIndex(index, false, requireHost, requireContent)) {
            notReadyElements.erase(it);
            TraceCrossPromo("queue", {{"placement", placementId}, {"served", queue[index]->internalIdentifier},
                                      {"index", index}, {"rule", "catch-up"}});
            return queue[index];
        }
    }
    // Round-robin from the current turn.
    for (std::size_t skips = 0; skips < queue.size(); ++skips) {
        const std::size_t index = static_cast<std::size_t>(currentAdIndex);
        const bool recorded = std::find(notReadyElements.begin(), notReadyElements.end(), currentAdIndex) !=
                              notReadyElements.end();
        if (!recorded && IsAdReadyAtIndex(index, true, requireHost, requireContent)) {
            TraceCrossPromo("queue", {{"placement", placementId}, {"served", queue[index]->internalIdentifier},
                                      {"index", index}, {"rule", "turn"}});
            return queue[index];
        }
        if (++currentAdIndex >= static_cast<std::int32_t>(queue.size())) currentAdIndex = 0;
    }
    TraceCrossPromo("queue", {{"placement", placementId}, {"served", nullptr}});
    return nullptr;
}

}  // namespace Lumenor::CrossPromo
