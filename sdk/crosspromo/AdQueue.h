#pragma once
// The ads of one placement in waterfall order, served round-robin: an ad whose creatives are
// not downloaded yet, or that the ad filter rejects, is skipped; an ad passed over for lack of
// a creative is served first once it is ready; the turn moves on only when an impression
// advances the queue. The queue also decides which creatives to download ahead of display:
// each QueueNextAdForDownload starts the downloads of one more ad.
//
// The lists are guarded by queueLock; readiness tests read the ads' local paths, which
// download completions write.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/crosspromo/AdData.h"

namespace Lumenor::CrossPromo {

class CrossPromoService;

class AdQueue {
public:
    AdQueue(std::string placementId, CrossPromoService& service);

    const std::string& PlacementId() const { return placementId; }
    void Add(std::shared_ptr<AdData> ad);
    std::size_t Size() const;

    // The next impression's turn: the index moves on and one more ad's creatives are queued.
    void Advance();
    void StartDownloadingAssets(std::int32_t adsDownloadedInAdvance);
    bool IsNextAdAvailable(bool requireHostContent, bool requireAssetContent);
    void QueueNextAdForDownload();
    std::shared_ptr<AdData> GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent);

    std::int32_t CurrentAdIndex() const;

private:
    bool Allowed(const AdData& ad) const;
    // Readiness of the ad at `index`; one missing a creative is recorded when `addToNotReady`.
    bool IsAdReadyAtIndex(std::size_t index, bool addToNotReady, bool requireHost, bool requireContent);

    std::string placementId;
    std::vector<std::shared_ptr<AdData>> queue;
    std::int32_t currentAdIndex = 0;
    std::vector<std::int32_t> notReadyElements;
    mutable std::recursive_mutex queueLock;
    bool isAnyAdReady = false;
    CrossPromoService& service_;
};

}  // namespace Lumenor::CrossPromo
