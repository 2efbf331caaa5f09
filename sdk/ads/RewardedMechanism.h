#pragma once
// Chooses where each rewarded video comes from: the mediation provider, or a cross-promotion
// rewarded ad every N-th show ("VozoRewardedInterval", as for interstitials) or when the
// provider has no video, and turns all outcomes into six events: cached, displayed, success
// (reward earned), fail, cancelled and clicked. A replacement house ad is asked for as soon as
// one closes or fails.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "sdk/ads/HouseAdSlot.h"
#include "sdk/crosspromo/Ads.h"

namespace Quarrow::HyperCasual {

class IAdsProvider;

class RewardedMechanism : public engine::Behaviour {
public:
    engine::Event<> VideoCachedSuccessfulEvent;
    engine::Event<std::string> VideoDisplayEvent;
    engine::Event<> VideoSuccessEvent;
    engine::Event<std::string> VideoFailEvent;
    engine::Event<> VideoCanceledEvent;
    engine::Event<> VideoClickEvent;

    int normalAdsCounter = 0;
    int cpRewardedInterval = -1;
    HouseAdSlot<Lumenor::CrossPromo::Rewarded> cpRewarded;
    std::string lastPlacement;
    IAdsProvider* adsProvider = nullptr;  // owned by the facade's object, which outlives this

    // Every event of the mechanism is raised through these.
    virtual void OnVideoCachedSuccessfulEvent() { VideoCachedSuccessfulEvent.Invoke(); }
    virtual void OnVideoDisplayEvent(std::string placement) { VideoDisplayEvent.Invoke(placement); }
    virtual void OnVideoSuccessEvent() { VideoSuccessEvent.Invoke(); }
    virtual void OnVideoFailEvent(std::string placement) { VideoFailEvent.Invoke(placement); }
    virtual void OnVideoCanceledEvent() { VideoCanceledEvent.Invoke(); }
    virtual void OnVideoClickEvent() { VideoClickEvent.Invoke(); }

    void Initialize();
    void SetAdsProvider(IAdsProvider* provider);
    bool IsRewardedReady(const std::string& placement);
    bool IsRewardedShowed();
    void ShowRewarded(const std::string& placement);
    bool IsCpRewardedReady();

    void OnDestroy() override;

private:
    void GetConfiguration();
    void LoadCpRewarded();
    void ShowCpRewarded();
    engine::Routine WaitBeforeFail();
    engine::Routine CpClosed();
    engine::Routine CpFailed();

    engine::Subscription fetchSubscription_;
};

}  // namespace Quarrow::HyperCasual
