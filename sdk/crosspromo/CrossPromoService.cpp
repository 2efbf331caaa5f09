/*
 * Connects a configured waterfall source to four ad unit controllers and passes displayed ads'
 * events on to targets. Initialize reads the configuration, creates the source by class name,
 * readies targets, filter and controllers, and starts the source last, since it reaches the
 * controllers through a callback. Ad requests then find the unit's configuration, take its default
 * placement if none is given, and ask the unit's controller. Impressions and clicks run as
 * coroutines that offer the event to one target after another. configNode is the shared switch:
 * while it is null, ad requests answer nothing.
 */
#include "sdk/crosspromo/CrossPromoService.h"

#include <algorithm>
#include <stdexcept>

#include "sdk/assets/IAssetsService.h"
#include "sdk/core/Core.h"
#include "sdk/core/IRoutineHostService.h"
#include "sdk/crosspromo/AdUnitControllers.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/crosspromo/EmbeddedSquare.h"
#include "sdk/logging/Log.h"
#include "sdk/privacy/IConsentService.h"
#include "sdk/utility/ReflectionUtility.h"

namespace Lumenor::CrossPromo {
namespace {

// One instance of every registered class implementing `Interface`, highest priority first.
template <class Interface>
std::vector<std::shared_ptr<Interface>> DiscoverTargets() {
    std::vector<std::shared_ptr<Interface>> targets;
    // A type that yields no instance is skipped, so the list holds no null pointers and callers
    // can dereference each entry.
    for (const Utility::Type* type : Utility::ReflectionUtility::GetInheritingTypes(Utility::Type::Of<Interface>()))
        if (auto target = type->CreateInstance<Interface>()) targets.push_back(std::move(target));
    return targets;
}

// Stable, so targets of equal priority keep their given order: priorities 5, 10, 5 become 10, then
// the first 5, then the second 5.
template <class T>
void SortByPriority(std::vector<std::shared_ptr<T>>& targets) {
    std::stable_sort(targets.begin(), targets.end(),
                     [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
}

// Returns the exception instead of throwing it, so both lookups raise the same text and the throw
// stays visible at the call.
std::out_of_range AdUnitOutOfRange() {
    return std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'adUnit')");
}

}  // namespace

// Members are built in the order the header declares them, whatever the order here.
// assetsDownloadManager_ is declared last, so it doesn't exist yet while the controllers are
// constructed with *this; their constructors must not call GetAssetsDownloadManager().
CrossPromoService::CrossPromoService()
    : embeddedSquareController(std::make_unique<EmbeddedSquareController>(*this)),
      interstitialController(std::make_unique<InterstitialController>(*this)),
      bannerController(std::make_unique<BannerController>(*this)),
      rewardedController(std::make_unique<RewardedController>(*this)),
      adFilter(std::make_shared<LocalAdFilter>()),
      assetsDownloadManager_(std::make_unique<AssetsDownloadManager>()) {}

// Defaulted here and not in the header, because the unique_ptr members need the complete
// controller types to delete them and the header only forward-declares those.
CrossPromoService::~CrossPromoService() = default;

std::string CrossPromoService::UnsupportedAdType(const char* name) {
    return "Unsupported ad type: " + Utility::detail::DottedCppName(name);
}

void CrossPromoService::Initialize() {
    configNode = Core::GetConfigNode<CrossPromoConfigNode>(CrossPromoConfigNode::ConfigKey);
    // A missing node is replaced by a default one, so the rest of Initialize can read configNode
    // without checks.
    if (!configNode) configNode = std::make_shared<CrossPromoConfigNode>();
    assetsDownloadManager_->SetMaximumActiveDownloads(configNode->maximumConcurrentDownloads);
    if (configNode->waterfallsSource.empty()) {
        Log::Error("Could not initialize Cross Promo service. The waterfall source is not set!");
        return;
    }
    // The configuration holds the source's class name as text; a name that gives no
    // IWaterfallsSource ends Initialize before isInitialized_ is set.
    auto source = Utility::ReflectionUtility::CreateInstance<IWaterfallsSource>(configNode->waterfallsSource);
    if (!source) {
        Log::Error("Could not initialize Cross Promo service. The waterfall source instance type is not assignable "
                   "to IWaterfallsSource!");
        return;
    }
    waterfallsSource_ = std::move(source);
    isInitialized_ = true;
    // Targets given through SetTargets beforehand are kept. One non-empty list is enough to skip
    // discovery for both, so a caller who sets only click targets gets no impression targets.
    if (impressionTargets.empty() && clickTargets.empty())
        SetTargets(DiscoverTargets<IImpressionTarget>(), DiscoverTargets<IClickTarget>());
    for (auto& target : impressionTargets) target->Initialize();
    for (auto& target : clickTargets) target->Initialize();
    if (adFilter) adFilter->Initialize();
    embeddedSquareController->Initialize();
    bannerController->Initialize();
    interstitialController->Initialize();
    rewardedController->Initialize();
    TraceCrossPromo("initialized", {{"source", configNode->waterfallsSource}});
    // Last, because the source may use the callback as soon as it starts and the controllers must
    // be initialized by then. The callback captures a bare this, so the source must not call it
    // after the service has gone. Unlike the null a callback may return, an unknown unit throws
    // here.
    waterfallsSource_->Initialize([this](AdUnit unit) -> IAdUnitController* { return &GetAdUnitController(unit); });
}

// Does not initialize the targets; only Initialize does that. Targets passed in after it has run
// must therefore be ready for use already.
void CrossPromoService::SetTargets(std::vector<std::shared_ptr<IImpressionTarget>> impressions,
                                   std::vector<std::shared_ptr<IClickTarget>> clicks) {
    impressionTargets = std::move(impressions);
    clickTargets = std::move(clicks);
    SortByPriority(impressionTargets);
    SortByPriority(clickTargets);
}

void CrossPromoService::Deinitialize() {
    // Goes first so that the source is told to stop before the controllers it feeds are shut down.
    // It stands before the isInitialized_ test because SetWaterfallsSource can supply a source
    // without Initialize having succeeded.
    if (waterfallsSource_) waterfallsSource_->Deinitialize();
    if (!isInitialized_) return;
    for (auto& target : impressionTargets) target->Deinitialize();
    // Emptying both lists lets a later Initialize discover targets afresh, since it does so only
    // when both are empty.
    impressionTargets.clear();
    for (auto& target : clickTargets) target->Deinitialize();
    clickTargets.clear();
    embeddedSquareController->Deinitialize();
    bannerController->Deinitialize();
    interstitialController->Deinitialize();
    rewardedController->Deinitialize();
    if (adFilter) adFilter->Deinitialize();
    assetsDownloadManager_->StopAllDownloads();
    // From here FindAdUnitConfiguration returns null, so GetAd and IsAdAvailable answer no ad
    // instead of reaching the controllers.
    configNode.reset();
    isInitialized_ = false;
}

const AdUnitConfiguration* CrossPromoService::FindAdUnitConfiguration(AdUnit adUnit) const {
    if (!configNode) return nullptr;
    switch (adUnit) {
        case AdUnit::EmbeddedSquare: return &configNode->embeddedSquareConfiguration;
        case AdUnit::Banner: return &configNode->bannerConfiguration;
        case AdUnit::Interstitial: return &configNode->interstitialConfiguration;
        case AdUnit::Rewarded: return &configNode->rewardedConfiguration;
    }
    return nullptr;
}

const AdUnitConfiguration& CrossPromoService::GetAdUnitConfiguration(AdUnit adUnit) const {
    // The range is tested before the configuration, so a bad unit is reported as such even before
    // Initialize: 4 gives out_of_range, while 2 without a node gives logic_error.
    if (static_cast<std::int32_t>(adUnit) < 0 || static_cast<std::int32_t>(adUnit) > 3) throw AdUnitOutOfRange();
    const AdUnitConfiguration* configuration = FindAdUnitConfiguration(adUnit);
    if (!configuration) throw std::logic_error("The cross-promotion configuration has not been read yet.");
    return *configuration;
}

IAdUnitController& CrossPromoService::GetAdUnitController(AdUnit adUnit) {
    switch (adUnit) {
        case AdUnit::EmbeddedSquare: return *embeddedSquareController;
        case AdUnit::Banner: return *bannerController;
        case AdUnit::Interstitial: return *interstitialController;
        case AdUnit::Rewarded: return *rewardedController;
    }
    throw AdUnitOutOfRange();
}

// An unknown unit has no configuration and gives false here. The overload with a placement throws
// for it instead, once a node is loaded and the placement isn't empty, because it goes through
// GetAdUnitController.
bool CrossPromoService::IsAdAvailable(AdUnit adUnit) {
    const AdUnitConfiguration* configuration = FindAdUnitConfiguration(adUnit);
    return configuration && IsAdAvailable(adUnit, configuration->defaultPlacementIdentifier);
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit, const std::string& placement) {
    if (placement.empty() || !configNode) return false;
    return GetAdUnitController(adUnit).IsAdAvailableForPlacement(placement);
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit) {
    const AdUnitConfiguration* configuration = FindAdUnitConfiguration(adUnit);
    return configuration ? GetAd(adUnit, configuration->defaultPlacementIdentifier) : nullptr;
}

// Traces misses as well as hits: "found" is false when the controller had no ad for the placement.
// Calls made without a node return before the trace.
std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit, const std::string& placement) {
    if (!configNode) return nullptr;
    auto ad = GetAdUnitController(adUnit).GetAdForPlacement(placement);
    TraceCrossPromo("get_ad", {{"unit", ToString(adUnit)}, {"placement", placement}, {"found", ad != nullptr}});
    return ad;
}

bool CrossPromoService::CanShowAd(const AdFilterArgs& args) { return adFilter && adFilter->CanShowAd(args); }

void CrossPromoService::ExecuteImpression(AdUnit adUnit, const DisplayedAdInfo& info) {
    RunImpression(adUnit, info);
}

namespace {
// Offers an event to each target in turn (highest priority first) until one answers true; a
// target that throws is logged with `failure` and passed over. Whether one handled it.
template <class Target, class Offer>
Utility::Task<bool> OfferToTargets(std::vector<std::shared_ptr<Target>> targets, Offer offer, const char* failure) {
    for (const auto& target : targets) {
        bool handled = false;
        try {
            handled = co_await offer(*target);
        } catch (const std::exception& e) {
            // handled is still false after a throw, so the walk goes on to the next target.
            Log::WarningFormat(failure, e.what());
        }
        if (handled) co_return true;
    }
    co_return false;
}
}  // namespace

// info is taken by value because the coroutine can outlive the caller's object; ExecuteImpression
// passes a reference and doesn't wait.
Utility::Task<void> CrossPromoService::RunImpression(AdUnit adUnit, DisplayedAdInfo info) {
    // Keeps the service (and its targets) alive until the walk ends.
    auto keep = shared_from_this();
    try {
        // The placement's queue advances before any target is asked, so it moves on even if no
        // target handles the impression. The separate try makes a failure here cost only the
        // advance, not the report.
        if (!info.placementIdentifier.empty()) GetAdUnitController(adUnit).AdvanceQueue(info.placementIdentifier);
    } catch (const std::exception& e) {
        Log::WarningFormat("[cp] Error when processing impression.\n{0}", e.what());
    }
    TraceCrossPromo("impression", {{"unit", ToString(adUnit)}, {"placement", info.placementIdentifier},
                                   {"app", info.promotedAppId}});
    // The lambda may capture by reference: adUnit and info live in this coroutine's frame, which
    // stays suspended until the walk has ended.
    const bool handled = co_await OfferToTargets(
        impressionTargets, [&](IImpressionTarget& t) { return t.ExecuteImpression(adUnit, info); },
        "[cp] Error when processing impression.\n{0}");
    if (!handled) Log::Warning("[cp] Could not find suitable target for impression!");
}

// The first target to answer true ends the walk, so a click handled by a high-priority target
// never reaches the lower ones. Unlike an impression, a click leaves the queue alone.
Utility::Task<void> CrossPromoService::ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info) {
    auto keep = shared_from_this();
    try {
        const bool handled = co_await OfferToTargets(
            clickTargets, [&](IClickTarget& t) { return t.ExecuteClick(adUnit, info); },
            "[cp] Error when processing click.\n{0}");
        if (!handled) Log::Warning("[cp] Could not find suitable target for invoking click!");
    } catch (const std::exception& e) {
        Log::ErrorFormat("[cp] Unexpected error while processing click.\n {0}.", e.what());
    }
}

// These static objects register the classes while the program's statics are constructed. The text
// names matter: Initialize looks up the configured waterfallsSource by such a name, so changing
// one breaks configurations that use it.
static const Utility::InterfaceRegistration<IWaterfallsSource> sourceInterface{"Lumenor.CrossPromo.IWaterfallsSource"};
static const Utility::ClassRegistration<DummyWaterfallsSource, IWaterfallsSource> dummySource{
    "Lumenor.CrossPromo.DummyWaterfallsSource"};
static const Utility::ClassRegistration<CrossPromoService, IService> crossPromoServiceClass{"Lumenor.CrossPromo.CrossPromoService"};
// After the consent service: the waterfall source waits for the analytics answer.
static const ServiceRegistration<CrossPromoService> crossPromoServiceRegistration{
    {.initializeAfter = {&Utility::Type::Of<Assets::IAssetsService>(), &Utility::Type::Of<Privacy::IConsentService>()}}};

}  // namespace Lumenor::CrossPromo
