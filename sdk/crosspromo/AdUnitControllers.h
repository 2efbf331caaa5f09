#pragma once
// The four unit controllers: each makes ad objects from the ready ads of its placement queues
// (banners, interstitials and rewarded ads need both creatives, the embedded square only its
// video) and routes the native views' reports to the ads they name. Reports arrive as engine
// messages to the receiver objects "core_CrossPromo_banners" and
// "core_CrossPromo_Interstitials" (created at Initialize, removed at Deinitialize), or through
// the rewarded view's listener; each goes to the static HandleAdEvent of its controller.
// Reports for ads no longer known are logged and ignored.

#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "sdk/crosspromo/AdUnitControllerBase.h"
#include "sdk/crosspromo/Ads.h"

namespace Lumenor::CrossPromo {

class BannerController;
class InterstitialController;

// The receiver of banner reports.
class BannerCommunication : public engine::Behaviour {
public:
    void OnBannerFailedToShow(std::string bannerId);
    void OnBannerShown(std::string bannerId);
    void OnBannerClicked(std::string bannerId);
    void OnBannerOverriden(std::string bannerId);
    void OnBannerUnloaded(std::string bannerId);
};

// The receiver of interstitial reports.
class InterstitialCommunication : public engine::Behaviour {
public:
    void OnAdFailedToShow(std::string adId);
    void OnAdShown(std::string adId);
    void OnAdClicked(std::string adId);
    void OnAdHidden(std::string adId);
};

class BannerController : public AdUnitControllerBase {
public:
    static constexpr const char* ReceiverName = "core_CrossPromo_banners";
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::Banner; }
    void Initialize() override;
    void Deinitialize() override;
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);
    static void OnAndroidAdEventReceived(const std::string& adId, const std::string& eventId, const std::string& data) {
        HandleAdEvent(adId, eventId, data);
    }
    // 320 × 50 once read while unset.
    static engine::Vector2 SupportedBannerSize();
    static BannerController* Controller() { return controller; }
    std::size_t ActiveAds() const { return banners.size(); }

private:
    engine::Ref<BannerCommunication> bannerCommunication;
    std::map<std::string, std::shared_ptr<Banner>> banners;
    static inline engine::Vector2 supportedBannerSize{0, 0};
    static inline BannerController* controller = nullptr;
    static inline engine::ClassState resetStatics{[] {
        controller = nullptr;
        supportedBannerSize = {0, 0};
    }};
};

class InterstitialController : public AdUnitControllerBase {
public:
    static constexpr const char* ReceiverName = "core_CrossPromo_Interstitials";
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::Interstitial; }
    void Initialize() override;
    void Deinitialize() override;
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);
    static void OnAndroidAdEventReceived(const std::string& adId, const std::string& eventId, const std::string& data) {
        HandleAdEvent(adId, eventId, data);
    }
    static InterstitialController* Controller() { return controller; }
    std::size_t ActiveAds() const { return activeAds.size(); }

private:
    engine::Ref<InterstitialCommunication> platformProxy;
    std::map<std::string, std::shared_ptr<Interstitial>> activeAds;
    static inline InterstitialController* controller = nullptr;
    static inline engine::ClassState resetStatics{[] { controller = nullptr; }};
};

class RewardedController : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::Rewarded; }
    void Initialize() override { controller = this; }
    void Deinitialize() override {
        if (controller == this) controller = nullptr;
    }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);
    static void OnAndroidAdEventReceived(const std::string& adId, const std::string& eventId, const std::string& data) {
        HandleAdEvent(adId, eventId, data);
    }
    static RewardedController* Controller() { return controller; }
    std::size_t ActiveAds() const { return activeAds.size(); }

private:
    std::map<std::string, std::shared_ptr<Rewarded>> activeAds;
    static inline RewardedController* controller = nullptr;
    static inline engine::ClassState resetStatics{[] { controller = nullptr; }};
};

class EmbeddedSquareController : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::EmbeddedSquare; }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
};

// A "true"/"false" report flag (any case); anything else reads as false.
bool ReadFlag(const std::string& data);

}  // namespace Lumenor::CrossPromo
