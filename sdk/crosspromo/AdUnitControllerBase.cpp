/*
 * Builds the ad queues of one ad unit from waterfall entries and answers questions about
 * placements from them. SetWaterfallsData drops the old queues, copies each usable entry into an
 * AdData, starts the downloads and only then marks the controller available. A placement without a
 * queue counts as having no ad.
 */
#include "sdk/crosspromo/AdUnitControllerBase.h"

#include <stdexcept>

#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/Format.h"

namespace Lumenor::CrossPromo {

AdQueue* AdUnitControllerBase::QueueOf(const std::string& placement) {
    auto it = placementQueues.find(placement);
    return it == placementQueues.end() ? nullptr : it->second.get();
}

bool AdUnitControllerBase::IsAdAvailableForPlacement(const std::string& placement) {
    AdQueue* queue = IsAvailable() ? QueueOf(placement) : nullptr;
    // No host address is demanded, but an ad that has one counts only once that file is downloaded
    // too.
    return queue && queue->GetNextReadyQueueElement(false, true) != nullptr;
}

void AdUnitControllerBase::AdvanceQueue(const std::string& placement) {
    if (placement.empty()) throw std::invalid_argument("Value cannot be null. (Parameter 'placement')");
    if (AdQueue* queue = QueueOf(placement)) queue->Advance();
}

void AdUnitControllerBase::SetWaterfallsData(const std::vector<WaterfallEntry>& entries) {
    const std::string unit = ToString(SupportedAdUnit());
    Log::InfoFormat(Utility::Format("[CP] Received waterfalls for {0}. Entries: {{0}}", {unit}), entries.size());
    // This destroys the old queues, so a pointer from QueueOf must not be kept across a new
    // waterfall.
    placementQueues.clear();
    std::size_t queued = 0;
    for (const auto& entry : entries) {
        auto video = entry.contentAssetsUrl.find("video");
        if (video == entry.contentAssetsUrl.end()) {
            Log::ErrorFormat("[CP] Waterfall entry {0} of placement {1} has no video creative; skipped.",
                             entry.internalId, entry.targetPlacement);
            continue;
        }
        // Entries of one placement share the queue made for the first of them and keep the order
        // in which they were delivered.
        auto& queue = placementQueues[entry.targetPlacement];
        if (!queue) queue = std::make_unique<AdQueue>(entry.targetPlacement, service_);
        auto ad = std::make_shared<AdData>();
        ad->internalIdentifier = entry.internalId;
        ad->name = entry.displayName;
        ad->remoteHostAssetUrl = entry.hostAssetUrl;
        ad->remoteContentAssetUrl = video->second;
        ad->impressionUrl = entry.impressionUrl;
        ad->clickUrl = entry.clickUrl;
        ad->creationId = entry.creationId;
        ad->mediaType = entry.mediaType;
        queue->Add(std::move(ad));
        ++queued;
    }
    Log::InfoFormat("[CP] Finished setting waterfalls data for {0}", unit);
    TraceCrossPromo("waterfalls", {{"unit", unit}, {"entries", entries.size()}, {"queued", queued},
                                   {"placements", placementQueues.size()}});
    const auto* configuration = service_.FindAdUnitConfiguration(SupportedAdUnit());
    const std::int32_t inAdvance = configuration ? configuration->adsDownloadedInAdvance : 1;
    // The queues are filled by now, which matters because StartDownloadingAssets caps the count at
    // the queue's size. Without a configuration for the unit, one ad per placement is asked for.
    for (auto& [placement, queue] : placementQueues) queue->StartDownloadingAssets(inAdvance);
    isAvailable_ = true;
}

}  // namespace Lumenor::CrossPromo
