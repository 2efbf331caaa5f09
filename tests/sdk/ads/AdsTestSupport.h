#pragma once
// Stand-ins the ad tests share: a provider whose readiness the test sets, house ads that
// record what was done to them, and configuration values the test writes.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/IAdsProvider.h"
#include "sdk/crosspromo/Ads.h"
#include "sdk/crosspromo/IAd.h"
#include "sdk/outside/testads/TestAdsSettings.h"

namespace ads_test {

// Frames of `step` real seconds until `done` or `maxSeconds` ran.
inline void FramesUntil(engine::Runtime& rt, const std::function<bool()>& done, double maxSeconds = 30,
                        double step = 1.0 / 60) {
    for (double t = 0; t < maxSeconds && !done(); t += step) rt.Frame(step);
}

// A quick network without overlays: answers in 0.1 s, 1 s videos, the user closes after 1.5 s.
inline Quarrow::TestAds::TestAdsSettings QuickNetwork() {
    Quarrow::TestAds::TestAdsSettings s;
    s.loadLatency = 0.1;
    s.rewardedDuration = 1;
    s.autoClose = 1.5;
    s.overlays = false;
    return s;
}

// One row of a reward table: how the network reports the reward, when the user closes, and
// the outcome the provider must raise ("success" or "cancel").
struct RewardCase {
    const char* name;
    Quarrow::TestAds::RewardOutcome reward;
    double rewardDelay;
    double autoClose;
    const char* expected;
};

class FakeProvider : public Quarrow::HyperCasual::IAdsProvider {
public:
    bool interstitialReady = false;
    bool videoReady = false;
    bool videoShowing = false;
    std::vector<std::string> calls;  // "show:placement", "video:placement", "banner", "hideBanner", "cache"

    void Initialize(const std::vector<std::string>&, bool) override {}
    void SetConsent(bool) override {}
    void StartCachingInterstitial() override { calls.push_back("cache"); }
    bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
    void ShowAdWithLocation(const std::string& p) override { calls.push_back("show:" + p); }
    bool IsVideoAvailable(const std::string&) override { return videoReady; }
    bool IsVideoShowed() override { return videoShowing; }
    void ShowVideo(const std::string& p) override { calls.push_back("video:" + p); }
    void ShowBanner() override { calls.push_back("banner"); }
    void HideBanner() override { calls.push_back("hideBanner"); }
};

class FakeHouseAd : public Lumenor::CrossPromo::Rewarded {
public:
    int shows = 0, hides = 0, destroys = 0;
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
    void Destroy() override { ++destroys; }
};

// Binds configuration values and a cross-promotion service that hands out house ads while
// `available` is set (a fresh one per request), remembering each.
struct FakeServices {
    std::map<std::string, std::string> remote;
    std::map<std::string, std::string> local;
    bool available = false;
    std::vector<std::shared_ptr<FakeHouseAd>> handedOut;
    std::vector<std::string> events;

    void Bind() {
        Quarrow::HyperCasual::AdsServices s;
        s.getRemoteParameter = [this](std::string_view k) { return Find(remote, k); };
        s.getLocalParameter = [this](std::string_view k) { return Find(local, k); };
        s.getParameter = [this](std::string_view k) {
            auto r = Find(remote, k);
            return r.empty() ? Find(local, k) : r;
        };
        s.getCrossPromoAd = [this](Lumenor::CrossPromo::AdUnit) -> std::shared_ptr<Lumenor::CrossPromo::IAd> {
            if (!available) return nullptr;
            handedOut.push_back(std::make_shared<FakeHouseAd>());
            return handedOut.back();
        };
        s.sendEvent = [this](const std::string& name, const nlohmann::json&) { events.push_back(name); };
        s.sendEventOnce = [this](const std::string& name) { events.push_back("once:" + name); };
        s.attributionDeviceId = [] { return std::string("device-1"); };
        s.startAdRevenue = [] {};
        s.logAdRevenue = [](const nlohmann::json&) {};
        s.updateConversionValue = [](double) {};
        Quarrow::HyperCasual::AdsServices::Bind(std::move(s));
    }
    static std::string Find(const std::map<std::string, std::string>& m, std::string_view k) {
        auto it = m.find(std::string(k));
        return it == m.end() ? std::string() : it->second;
    }
};

}  // namespace ads_test
