/*
 * Picks a source for each rewarded video and reports its outcome through the virtual On...
 * methods, which both the provider's events and the house ad's handlers reach. The provider show
 * counter decides when a house ad is due, and ShowCpRewarded resets it. A house ad's result is
 * judged at the end of the frame in which it closes, after which the slot is emptied and filled
 * again if the interval allows.
 */
#include "sdk/ads/RewardedMechanism.h"

#include "engine/core/Routine.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/IAdsProvider.h"
#include "sdk/facade/FirebaseRemoteConfig.h"

namespace Quarrow::HyperCasual {

using Lumenor::CrossPromo::AdUnit;

ENGINE_COMPONENT(RewardedMechanism, engine::Behaviour) {}

void RewardedMechanism::Initialize() {
    GetConfiguration();
    if (!fetchSubscription_) fetchSubscription_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add([this] { GetConfiguration(); }, this);
}

void RewardedMechanism::OnDestroy() {
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Remove(fetchSubscription_);
    cpRewarded.Destroy();
    // The provider may already be gone at teardown; its events skip a destroyed mechanism.
}

void RewardedMechanism::GetConfiguration() {
    cpRewardedInterval = ReadHouseAdInterval("VozoRewardedInterval", cpRewardedInterval);
    // Only a positive interval loads ahead; with 0 the house ad is a fallback and is asked for
    // when needed.
    if (cpRewardedInterval > 0 && !cpRewarded) LoadCpRewarded();
}

void RewardedMechanism::SetAdsProvider(IAdsProvider* provider) {
    if (adsProvider || !provider) return;
    adsProvider = provider;
    // The virtual operations are called through the object, so overrides receive them too.
    provider->VideoCachedSuccessfulEvent.Add(this, &RewardedMechanism::OnVideoCachedSuccessfulEvent);
    provider->VideoDisplayEvent.Add(this, &RewardedMechanism::OnVideoDisplayEvent);
    provider->VideoSuccessEvent.Add(this, &RewardedMechanism::OnVideoSuccessEvent);
    provider->VideoFailEvent.Add(this, &RewardedMechanism::OnVideoFailEvent);
    provider->VideoCaneceledEvent.Add(this, &RewardedMechanism::OnVideoCanceledEvent);
    provider->VideoClickEvent.Add(this, &RewardedMechanism::OnVideoClickEvent);
}

// Call with an empty slot only, since Hold would replace a held ad without unsubscribing or
// destroying it.
void RewardedMechanism::LoadCpRewarded() {
    if (cpRewardedInterval < 0) return;
    // Only a rewarded house ad will do; any other answer leaves nothing held.
    cpRewarded.Hold(std::dynamic_pointer_cast<Lumenor::CrossPromo::Rewarded>(AdsServices::GetCrossPromoAd(AdUnit::Rewarded)),
                    {.clicked = [this] { OnVideoClickEvent(); },
                     .shown = [this] { OnVideoDisplayEvent(lastPlacement); },
                     .hidden = [this] { StartCoroutine(CpClosed()); },
                     .showFailed = [this] { StartCoroutine(CpFailed()); }},
                    this);
}

bool RewardedMechanism::IsCpRewardedReady() {
    if (!cpRewarded) LoadCpRewarded();
    return static_cast<bool>(cpRewarded);
}

bool RewardedMechanism::IsRewardedReady(const std::string& placement) {
    // With a provider set, its answer alone is returned and no house ad is loaded here.
    if (adsProvider) return adsProvider->IsVideoAvailable(placement);
    return IsCpRewardedReady();
}

bool RewardedMechanism::IsRewardedShowed() {
    return adsProvider && adsProvider->IsVideoShowed();
}

void RewardedMechanism::ShowRewarded(const std::string& placement) {
    lastPlacement = placement;
    // An interval of 2 alternates: at counter 0 the provider plays (1 >= 2 fails) and the counter
    // becomes 1, then 2 >= 2 gives the house ad and resets it to 0.
    const bool cpTurn = cpRewardedInterval > 0 && normalAdsCounter + 1 >= cpRewardedInterval;
    if (cpTurn && IsCpRewardedReady()) {
        ShowCpRewarded();
        return;
    }
    // Also reached when a house turn found no ad, so the provider may fill that turn.
    if (!adsProvider || !adsProvider->IsVideoAvailable(placement)) {
        if (cpRewardedInterval >= 0 && IsCpRewardedReady()) {
            ShowCpRewarded();
            return;
        }
        TraceAd("decision", {{"format", "rewarded"}, {"placement", placement}, {"source", "none"}});
        StartCoroutine(WaitBeforeFail());
        return;
    }
    // Counted when the show is requested, before its outcome is known; a video that then fails
    // still counts.
    ++normalAdsCounter;
    TraceAd("decision",
            {{"format", "rewarded"}, {"placement", placement}, {"source", "provider"}, {"counter", normalAdsCounter}});
    adsProvider->ShowVideo(placement);
}

void RewardedMechanism::ShowCpRewarded() {
    normalAdsCounter = 0;
    TraceAd("decision", {{"format", "rewarded"}, {"placement", lastPlacement}, {"source", "crosspromo"}});
    cpRewarded.ad()->Show();
}

engine::Routine RewardedMechanism::WaitBeforeFail() {
    co_await engine::WaitForEndOfFrame();
    // Waiting lets ShowRewarded return to its caller before the failure is raised.
    OnVideoFailEvent(lastPlacement);
}

engine::Routine RewardedMechanism::CpClosed() {
    co_await engine::WaitForEndOfFrame();
    // GrantReward lives on the ad, so it must be read before Destroy. If the slot was emptied
    // during the wait, the show counts as cancelled.
    if (cpRewarded && cpRewarded.ad()->GrantReward) OnVideoSuccessEvent();
    else OnVideoCanceledEvent();
    cpRewarded.Destroy();
    LoadCpRewarded();
}

engine::Routine RewardedMechanism::CpFailed() {
    co_await engine::WaitForEndOfFrame();
    OnVideoFailEvent(lastPlacement);
    cpRewarded.Destroy();
    LoadCpRewarded();
}

}  // namespace Quarrow::HyperCasual
