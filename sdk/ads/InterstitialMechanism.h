#pragma once
// Chooses where each interstitial comes from: the mediation provider, or a cross-promotion
// (house) interstitial every N-th show ("VozoInterstitialInterval": below 0 never, 0 only when
// the provider has none, N > 0 every N-th show), and turns both sources' answers into four
// events for the facade. A show with no ad from either source fails at the end of the frame,
// never synchronously. It keeps no timers: the game's timing rules run before it is asked.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "sdk/ads/HouseAdSlot.h"
#include "sdk/crosspromo/IAd.h"

namespace Quarrow::HyperCasual {

class IAdsProvider;

class InterstitialMechanism : public engine::Behaviour {
public:
    engine::Event<> InterstitialCloseEvent;
    engine::Event<std::string> InterstitialDisplayEvent;
    engine::Event<> InterstitialClickEvent;
    engine::Event<> InterstitialFailEvent;

    int normalAdsCounter = 0;
    int cpInterstitialInterval = -1;
    HouseAdSlot<Lumenor::CrossPromo::IAd> cpInterstitial;
    std::string lastPlacement;
    IAdsProvider* adsProvider = nullptr;  // owned by the facade's object, which outlives this

    void Initialize();
    void SetAdsProvider(IAdsProvider* provider);
    void StartCachingInterstitial();
    bool IsInterstitialReady(const std::string& placement);
    void ShowInterstitial(const std::string& placement);
    bool IsCpInterstitalReady();

    void OnDestroy() override;

private:
    void GetConfiguration();
    void LoadCpInterstitial();
    void ShowCpInterstitial();
    engine::Routine WaitBeforeFail();
    engine::Routine CpClosed();
    engine::Routine CpFailed();

    void OnEndOfAd() { InterstitialCloseEvent.Invoke(); }
    void OnClicked() { InterstitialClickEvent.Invoke(); }
    void OnDisplay(std::string placement) { InterstitialDisplayEvent.Invoke(placement); }
    void OnFail() { InterstitialFailEvent.Invoke(); }

    engine::Subscription fetchSubscription_;
};

}  // namespace Quarrow::HyperCasual
