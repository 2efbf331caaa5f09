#pragma once
// The cross-promotion service: house ads promoting the maker's other apps, in four ad units
// (embedded square, banner, interstitial, rewarded). A waterfall source, named by class in the
// "CrossPromo" configuration node, delivers waterfalls to the unit controllers; they keep
// per-placement ad queues, have the creatives downloaded ahead and hand out ready ads
// (GetAd). A displayed ad's impression and click go to prioritized targets. A core service of
// the SDK, found by its class. Main thread only.
//
// Without a waterfall (the default source delivers none) every GetAd answers nothing, so the
// ad mechanisms fall back to their other sources. Calls before Initialize answer no ad.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/core/IService.h"
#include "sdk/crosspromo/AdFilters.h"
#include "sdk/crosspromo/AssetsDownloadManager.h"
#include "sdk/crosspromo/CrossPromoConfigNode.h"
#include "sdk/crosspromo/Interfaces.h"

namespace Lumenor::CrossPromo {

class EmbeddedSquareController;
class InterstitialController;
class BannerController;
class RewardedController;
class Banner;
class Interstitial;
class Rewarded;
class EmbeddedSquare;

class CrossPromoService : public IService, public std::enable_shared_from_this<CrossPromoService> {
public:
    CrossPromoService();
    ~CrossPromoService() override;

    void Initialize() override;
    void Deinitialize() override;

    bool IsInitialized() const { return isInitialized_; }
    const std::shared_ptr<IWaterfallsSource>& WaterfallsSource() const { return waterfallsSource_; }
    void SetWaterfallsSource(std::shared_ptr<IWaterfallsSource> source) { waterfallsSource_ = std::move(source); }
    AssetsDownloadManager& GetAssetsDownloadManager() { return *assetsDownloadManager_; }

    bool IsAdAvailable(AdUnit adUnit);
    bool IsAdAvailable(AdUnit adUnit, const std::string& placement);
    std::shared_ptr<IAd> GetAd(AdUnit adUnit);
    std::shared_ptr<IAd> GetAd(AdUnit adUnit, const std::string& placement);
    template <class T>
    bool IsAdAvailable() { return IsAdAvailable(ConvertTypeToAdUnit<T>()); }
    template <class T>
    bool IsAdAvailable(const std::string& placement) { return IsAdAvailable(ConvertTypeToAdUnit<T>(), placement); }
    template <class T>
    std::shared_ptr<T> GetAd() { return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>())); }
    template <class T>
    std::shared_ptr<T> GetAd(const std::string& placement) {
        return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>(), placement));
    }

    // The unit of an ad class; any other class throws std::invalid_argument("Unsupported ad
    // type: <name>").
    template <class T>
    static AdUnit ConvertTypeToAdUnit();

    bool CanShowAd(const AdFilterArgs& args);
    // Starts impression reporting and returns at once.
    void ExecuteImpression(AdUnit adUnit, const DisplayedAdInfo& info);
    // Completes when click handling has ended (never faulted).
    Utility::Task<void> ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info);

    // A value outside 0..3 throws std::out_of_range naming "adUnit".
    IAdUnitController& GetAdUnitController(AdUnit adUnit);
    // Throws as above; also std::logic_error before Initialize read the node.
    const AdUnitConfiguration& GetAdUnitConfiguration(AdUnit adUnit) const;
    // The same without errors: null for an unknown unit or before Initialize.
    const AdUnitConfiguration* FindAdUnitConfiguration(AdUnit adUnit) const;

    const std::shared_ptr<CrossPromoConfigNode>& ConfigNode() const { return configNode; }
    // Replaces the ad filter (tests; a null filter rejects every ad).
    void SetAdFilter(std::shared_ptr<IAdFilter> filter) { adFilter = std::move(filter); }
    const std::vector<std::shared_ptr<IImpressionTarget>>& ImpressionTargets() const { return impressionTargets; }
    const std::vector<std::shared_ptr<IClickTarget>>& ClickTargets() const { return clickTargets; }
    // Replaces the discovered targets (sorted by priority, highest first).
    void SetTargets(std::vector<std::shared_ptr<IImpressionTarget>> impressions,
                    std::vector<std::shared_ptr<IClickTarget>> clicks);

private:
    static std::string UnsupportedAdType(const char* name);
    Utility::Task<void> RunImpression(AdUnit adUnit, DisplayedAdInfo info);

    std::shared_ptr<CrossPromoConfigNode> configNode;
    std::unique_ptr<EmbeddedSquareController> embeddedSquareController;
    std::unique_ptr<InterstitialController> interstitialController;
    std::unique_ptr<BannerController> bannerController;
    std::unique_ptr<RewardedController> rewardedController;
    std::shared_ptr<IAdFilter> adFilter;
    std::shared_ptr<IWaterfallsSource> waterfallsSource_;
    std::vector<std::shared_ptr<IImpressionTarget>> impressionTargets;
    std::vector<std::shared_ptr<IClickTarget>> clickTargets;
    bool isInitialized_ = false;
    std::unique_ptr<AssetsDownloadManager> assetsDownloadManager_;
};

template <class T>
AdUnit CrossPromoService::ConvertTypeToAdUnit() {
    if constexpr (std::is_same_v<T, Banner>)
        return AdUnit::Banner;
    else if constexpr (std::is_same_v<T, EmbeddedSquare>)
        return AdUnit::EmbeddedSquare;
    else if constexpr (std::is_same_v<T, Interstitial>)
        return AdUnit::Interstitial;
    else if constexpr (std::is_same_v<T, Rewarded>)
        return AdUnit::Rewarded;
    else
        throw std::invalid_argument(UnsupportedAdType(typeid(T).name()));
}

// The program's default source: delivers no waterfall.
class DummyWaterfallsSource : public IWaterfallsSource {
public:
    void Initialize(GetAdController) override {}
    void Deinitialize() override {}
    Utility::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string, AdUnit,
                                                                              std::string) override {
        return Utility::Task<std::shared_ptr<IAdSignature>>::FromResult(nullptr);
    }
};

}  // namespace Lumenor::CrossPromo
