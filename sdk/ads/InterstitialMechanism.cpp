/*
 * Picks a source for each interstitial by counting provider shows since the last house ad, then
 * passes the outcome on through the mechanism's own events. Configuration is read at Initialize
 * and again after each successful remote fetch, and a positive interval loads a house ad ahead of
 * time. House ads end through coroutines that wait for the end of the frame before they release
 * the slot.
 */
#include "sdk/ads/InterstitialMechanism.h"

#include "engine/core/Routine.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/IAdsProvider.h"
#include "sdk/facade/FirebaseRemoteConfig.h"

namespace Quarrow::HyperCasual {

using Lumenor::CrossPromo::AdUnit;

ENGINE_COMPONENT(InterstitialMechanism, engine::Behaviour) {}

void InterstitialMechanism::Initialize() {
    GetConfiguration();
    // A second Initialize reads the configuration again but does not subscribe twice.
    if (!fetchSubscription_) fetchSubscription_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add([this] { GetConfiguration(); }, this);
}

void InterstitialMechanism::OnDestroy() {
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Remove(fetchSubscription_);
    cpInterstitial.Destroy();
    // The provider may already be gone at teardown; its events skip a destroyed mechanism.
}

void InterstitialMechanism::GetConfiguration() {
    cpInterstitialInterval = ReadHouseAdInterval("VozoInterstitialInterval", cpInterstitialInterval);
    if (cpInterstitialInterval > 0 && !cpInterstitial) LoadCpInterstitial();
}

void InterstitialMechanism::SetAdsProvider(IAdsProvider* provider) {
    // The first provider stays for good; later calls change nothing, so its events are never
    // subscribed twice.
    if (adsProvider || !provider) return;
    adsProvider = provider;
    provider->EndOfAdEvent.Add(this, &InterstitialMechanism::OnEndOfAd);
    provider->InterstitialClickedEvent.Add(this, &InterstitialMechanism::OnClicked);
    provider->InterstitialDisplayEvent.Add(this, &InterstitialMechanism::OnDisplay);
    provider->AdFailEvent.Add(this, &InterstitialMechanism::OnFail);
}

void InterstitialMechanism::StartCachingInterstitial() {
    if (adsProvider) adsProvider->StartCachingInterstitial();
}

// Hold does not release an ad already held, so callers come here only with an empty slot. The slot
// may still be empty afterwards, which they check.
void InterstitialMechanism::LoadCpInterstitial() {
    if (cpInterstitialInterval < 0) return;
    cpInterstitial.Hold(AdsServices::GetCrossPromoAd(AdUnit::Interstitial),
                        {.clicked = [this] { InterstitialClickEvent.Invoke(); },
                         .shown = [this] { InterstitialDisplayEvent.Invoke(lastPlacement); },
                         .hidden = [this] { StartCoroutine(CpClosed()); },
                         .showFailed = [this] { StartCoroutine(CpFailed()); }},
                        this);
}

bool InterstitialMechanism::IsCpInterstitalReady() {
    if (!cpInterstitial) LoadCpInterstitial();
    return static_cast<bool>(cpInterstitial);
}

bool InterstitialMechanism::IsInterstitialReady(const std::string& placement) {
    if (adsProvider && adsProvider->IsInterstitialReady(placement)) return true;
    if (cpInterstitial) return true;
    LoadCpInterstitial();
    return static_cast<bool>(cpInterstitial);
}

void InterstitialMechanism::ShowInterstitial(const std::string& placement) {
    lastPlacement = placement;
    // With an interval of 3, the counter goes 0, 1, 2 over two provider shows, and the third show
    // is the house ad's (2 + 1 >= 3). If no house ad is available then, the counter keeps growing
    // and >= leaves the turn open for the next show.
    const bool cpTurn = cpInterstitialInterval > 0 && normalAdsCounter + 1 >= cpInterstitialInterval;
    if (cpTurn) {
        if (!cpInterstitial) LoadCpInterstitial();
        if (cpInterstitial) {
            ShowCpInterstitial();
            return;
        }
    }
    if (adsProvider && adsProvider->IsInterstitialReady(placement)) {
        ++normalAdsCounter;
        TraceAd("decision", {{"format", "interstitial"}, {"placement", placement}, {"source", "provider"},
                             {"counter", normalAdsCounter}});
        adsProvider->ShowAdWithLocation(placement);
        return;
    }
    // Reached when the provider has nothing ready; an interval of 0 gets its house ad only here or
    // through the readiness checks.
    if (cpInterstitialInterval >= 0 && !cpInterstitial) LoadCpInterstitial();
    if (cpInterstitialInterval < 0 || !cpInterstitial) {
        TraceAd("decision", {{"format", "interstitial"}, {"placement", placement}, {"source", "none"}});
        StartCoroutine(WaitBeforeFail());
        return;
    }
    ShowCpInterstitial();
}

void InterstitialMechanism::ShowCpInterstitial() {
    // A fallback show restarts the count too: with an interval of 5, four provider shows follow
    // before the next house turn.
    normalAdsCounter = 0;
    TraceAd("decision", {{"format", "interstitial"}, {"placement", lastPlacement}, {"source", "crosspromo"}});
    cpInterstitial.ad()->Show();
}

engine::Routine InterstitialMechanism::WaitBeforeFail() {
    co_await engine::WaitForEndOfFrame();
    InterstitialFailEvent.Invoke();
}

engine::Routine InterstitialMechanism::CpClosed() {
    co_await engine::WaitForEndOfFrame();
    // The slot is emptied before the event, so a listener that asks for the next interstitial does
    // not meet the one just closed.
    cpInterstitial.Destroy();
    InterstitialCloseEvent.Invoke();
}

engine::Routine InterstitialMechanism::CpFailed() {
    co_await engine::WaitForEndOfFrame();
    cpInterstitial.Destroy();
    InterstitialFailEvent.Invoke();
}

}  // namespace Quarrow::HyperCasual
