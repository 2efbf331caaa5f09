#pragma once
// The pieces the cross-promotion service is made of, each behind an interface: unit
// controllers (per-placement ad queues, ready ads), the ad filter, impression and click
// targets (tried in descending priority until one handles the event) and the waterfall source
// (delivers waterfalls to the controllers). Asynchronous answers are tasks completed on the
// main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/crosspromo/AdData.h"
#include "sdk/crosspromo/IAd.h"
#include "sdk/utility/Task.h"

namespace Lumenor::CrossPromo {

class IAdUnitController {
public:
    virtual ~IAdUnitController() = default;
    virtual bool IsAvailable() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) = 0;
    virtual void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) = 0;
    virtual bool IsAdAvailableForPlacement(const std::string& placement) = 0;
    virtual void AdvanceQueue(const std::string& placement) = 0;
};

class IAdFilter {
public:
    virtual ~IAdFilter() = default;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual bool CanShowAd(const AdFilterArgs& args) = 0;
};

class IImpressionTarget {
public:
    virtual ~IImpressionTarget() = default;
    virtual std::int32_t Priority() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    // True when this target handled the impression.
    virtual Utility::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

class IClickTarget {
public:
    virtual ~IClickTarget() = default;
    virtual std::int32_t Priority() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual Utility::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

// An ad-network attribution signature of another platform; nothing here asks for one.
class IAdSignature {
public:
    virtual ~IAdSignature() = default;
    virtual std::string Signature() const = 0;
    virtual std::string Nonce() const = 0;
    virtual std::string Timestamp() const = 0;
    virtual std::string CampaignId() const = 0;
    virtual std::string PromotedAppId() const = 0;
    virtual std::string PromotingAppId() const = 0;
};

class IWaterfallsSource {
public:
    using GetAdController = std::function<IAdUnitController*(AdUnit)>;
    virtual ~IWaterfallsSource() = default;
    virtual void Initialize(GetAdController getAdController) = 0;
    virtual void Deinitialize() = 0;
    virtual Utility::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(
        std::string promotedAppId, AdUnit adUnit, std::string fidelityType) = 0;
};

}  // namespace Lumenor::CrossPromo
