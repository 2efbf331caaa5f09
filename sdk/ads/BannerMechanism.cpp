/*
 * Runs the banner in turns, tracked by a few flags and one start time. ShowBanner starts a turn
 * and picks its source from the running count, Update ends it when the period is over, and
 * HideBanner settles how long the house banner was seen. Full-screen ads suspend a turn, with
 * bannerShouldBeShowed keeping the game's wish until AfterFullscreenAd.
 */
#include "sdk/ads/BannerMechanism.h"

#include "engine/core/Time.h"
#include "sdk/ads/AdParsing.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/IAdsProvider.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/logging/Log.h"

namespace Quarrow::HyperCasual {

using Lumenor::CrossPromo::AdUnit;

ENGINE_COMPONENT(BannerMechanism, engine::Behaviour) {}

namespace {
constexpr float kDefaultRefresh = 20.f;
}

void BannerMechanism::Awake() {
    instance = this;
    // Five different events can end a full-screen ad, and each brings the banner back. OnDestroy
    // removes them by index, so the two lists must stay in step.
    auto back = [this] { AfterFullscreenAd(); };
    fullscreenEnded_[0] = Kavlo::InterstitialCloseEvent.Add(back, this);
    fullscreenEnded_[1] = Kavlo::InterstitialFailEvent.Add(back, this);
    fullscreenEnded_[2] = Kavlo::VideoCancelEvent.Add(back, this);
    fullscreenEnded_[3] = Kavlo::VideoFailEvent.Add(back, this);
    fullscreenEnded_[4] = Kavlo::VideoSuccessEvent.Add(back, this);
}

void BannerMechanism::OnDestroy() {
    Kavlo::InterstitialCloseEvent.Remove(fullscreenEnded_[0]);
    Kavlo::InterstitialFailEvent.Remove(fullscreenEnded_[1]);
    Kavlo::VideoCancelEvent.Remove(fullscreenEnded_[2]);
    Kavlo::VideoFailEvent.Remove(fullscreenEnded_[3]);
    Kavlo::VideoSuccessEvent.Remove(fullscreenEnded_[4]);
    if (currentlyDisplayedCrossPromoBanner) currentlyDisplayedCrossPromoBanner->Shown.Remove(crossPromoShown_);
    if (instance == this) instance = nullptr;
}

void BannerMechanism::SetAdsProvider(IAdsProvider* provider) {
    if (adsProvider) adsProvider->BannerShowEvent.Remove(this, &BannerMechanism::CatchBanner);
    adsProvider = provider;
    if (adsProvider) adsProvider->BannerShowEvent.Add(this, &BannerMechanism::CatchBanner);
}

void BannerMechanism::ReadRefreshTime() {
    const std::string value = AdsServices::GetRemoteParameter("BannerRefreshTime");
    if (value.empty()) {
        refreshTimer = kDefaultRefresh;
        return;
    }
    // Text that does not parse keeps the period of the last reading; on the first reading that is
    // 0, which the check below turns into 20.
    if (auto parsed = ParseFloat(value)) refreshTimer = *parsed;
    else Lumenor::Log::Warning("vozo banner time refresh parse error: '" + value + "' is not a number");
    // A non-positive period would rotate every frame; it means the default.
    if (refreshTimer <= 0) refreshTimer = kDefaultRefresh;
}

void BannerMechanism::ReadInterval() {
    const std::string value = AdsServices::GetRemoteParameter("VozoBannerInterval");
    if (value.empty()) {
        interval = 0;
        return;
    }
    if (auto parsed = ParseInt(value)) {
        interval = *parsed;
    } else {
        Lumenor::Log::Warning("rez banner config parse error: '" + value + "' is not a whole number");
        interval = 0;
    }
}

void BannerMechanism::ShowBanner() {
    if (bannerOnScreen || interstitialOnScreen) return;
    // Clears what the last turn left. It also clears bannerShouldBeShowed, so the wish must be set
    // after it.
    HideBanner(true);
    bannerShouldBeShowed = true;
    ReadRefreshTime();
    timerRunning = true;
    timer = engine::Time::realtimeSinceStartup();
    ReadInterval();
    // With an interval of 3, counts 0, 3 and 6 give house banners and 1, 2, 4 and 5 provider ones.
    // The first test also keeps the remainder from dividing by zero.
    if (interval > 0 && count % interval == 0) {
        ShowCrossPromoBanner();
        return;
    }
    if (!adsProvider) return;
    TraceAd("banner", {{"source", "provider"}, {"count", count}});
    adsProvider->ShowBanner();
    bannerOnScreen = true;
    ++count;
}

void BannerMechanism::ShowCrossPromoBanner() {
    vozoOnScreen = true;
    if (!currentlyDisplayedCrossPromoBanner) currentlyDisplayedCrossPromoBanner = AdsServices::GetCrossPromoAd(AdUnit::Banner);
    TraceAd("banner", {{"source", "crosspromo"}, {"count", count}, {"available", currentlyDisplayedCrossPromoBanner != nullptr}});
    if (currentlyDisplayedCrossPromoBanner) {
        // HideBanner removes this subscription; without that, a banner kept for a later turn would
        // raise BannerShown twice.
        crossPromoShown_ = currentlyDisplayedCrossPromoBanner->Shown.Add([this] { BannerShown.Invoke(); }, this);
        currentlyDisplayedCrossPromoBanner->Show();
    }
    if (adsProvider) adsProvider->HideBanner();
    bannerOnScreen = true;
    ++count;
}

void BannerMechanism::Update() {
    if (!timerRunning || engine::Time::realtimeSinceStartup() - timer <= refreshTimer) return;
    if (interval == 0) return;  // the provider refreshes its own banner
    HideBanner(false);
    ShowBanner();
}

void BannerMechanism::HideBanner(bool userAction) {
    // House banner time adds up over turns. With a period of 20, a banner cut off after 8 seconds
    // is only hidden and kept; a later full turn takes the sum past 20 and it is destroyed, so the
    // next house turn asks for a new one.
    if (vozoOnScreen) vozoBannerTime += engine::Time::realtimeSinceStartup() - timer;
    if (userAction) bannerShouldBeShowed = false;
    bannerOnScreen = false;
    vozoOnScreen = false;
    timerRunning = false;
    if (currentlyDisplayedCrossPromoBanner) {
        currentlyDisplayedCrossPromoBanner->Shown.Remove(crossPromoShown_);
        crossPromoShown_ = {};
        if (vozoBannerTime > refreshTimer) {
            // The field is emptied before Destroy, so code that runs during it finds no held
            // banner.
            auto banner = std::move(currentlyDisplayedCrossPromoBanner);
            currentlyDisplayedCrossPromoBanner = nullptr;
            vozoBannerTime = 0;
            banner->Destroy();
        } else {
            currentlyDisplayedCrossPromoBanner->Hide();
        }
    } else if (vozoBannerTime > refreshTimer) {
        vozoBannerTime = 0;
    }
    if (adsProvider) adsProvider->HideBanner();
}

void BannerMechanism::CatchBanner() {
    // A provider banner can turn up after the house banner has taken the turn; it is hidden again.
    if (vozoOnScreen && adsProvider) adsProvider->HideBanner();
}

void BannerMechanism::FullscreenAdShowed() {
    interstitialOnScreen = true;
    if (bannerOnScreen) HideBanner(false);
}

void BannerMechanism::AfterFullscreenAd() {
    // Must be cleared first, since ShowBanner returns at once while it is set.
    interstitialOnScreen = false;
    if (bannerShouldBeShowed && !bannerOnScreen) ShowBanner();
}

}  // namespace Quarrow::HyperCasual
