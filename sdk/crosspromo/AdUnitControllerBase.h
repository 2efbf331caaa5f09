#pragma once
// What the four unit controllers share: one ad queue per placement, rebuilt from every
// waterfall delivered, with the creatives of the first ads downloaded ahead of display.
// A controller is unavailable until its first waterfall.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/crosspromo/AdQueue.h"
#include "sdk/crosspromo/Interfaces.h"

namespace Lumenor::CrossPromo {

class CrossPromoService;

class AdUnitControllerBase : public IAdUnitController {
public:
    explicit AdUnitControllerBase(CrossPromoService& service) : service_(service) {}

    bool IsAvailable() const override { return isAvailable_; }
    bool IsAdAvailableForPlacement(const std::string& placement) override;
    // An empty placement throws std::invalid_argument naming "placement".
    void AdvanceQueue(const std::string& placement) override;
    void Initialize() override {}
    void Deinitialize() override {}
    virtual AdUnit SupportedAdUnit() const = 0;
    std::shared_ptr<IAd> GetAdForPlacement(const std::string&) override { return nullptr; }
    // Entries without a "video" content address are skipped with an error line (the queue
    // cannot display them).
    void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) override;

    // The queue of a placement, or null.
    AdQueue* QueueOf(const std::string& placement);

protected:
    CrossPromoService& service_;
    std::map<std::string, std::unique_ptr<AdQueue>> placementQueues;

private:
    bool isAvailable_ = false;
};

}  // namespace Lumenor::CrossPromo
