// The ad mechanisms' decisions: which source each show uses, when house-ad turns come, how
// outcomes reach the listeners, and the banner around full-screen ads.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "sdk/ads/BannerMechanism.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/RewardedMechanism.h"
#include "sdk/facade/FirebaseRemoteConfig.h"
#include "sdk/facade/Kavlo.h"
#include "tests/sdk/ads/AdsTestSupport.h"

using namespace Quarrow::HyperCasual;
using ads_test::FakeHouseAd;
using ads_test::FakeProvider;
using ads_test::FakeServices;

namespace {

// Checks how the interstitial, rewarded and banner mechanisms choose between a provider and house
// ads, using fakes and remote values given as text. Make binds the services and creates a
// mechanism. The interstitial and rewarded tests then call Initialize, which reads the interval,
// and mostly SetAdsProvider, which connects the provider's events. Sources turns six shows into a
// string of letters that a table can compare. The fake services keep the house ads they handed
// out, with counts of shows, hides and destroys, and the tests fire ad events on them by hand.
struct MechanismFixture : ::testing::Test {
    FakeServices services;
    FakeProvider provider;
    engine::Runtime rt;

    // Runs six shows and tells which source each used: 'P' the provider, 'C' a house ad, 'F' a
    // failure one frame later. Each ad is finished before the next show.
    std::string Sources(FakeProvider& p, const std::function<void(int)>& show, const std::function<int()>& fails,
                        const std::function<void()>& finishProviderAd) {
        std::string got;
        for (int i = 0; i < 6; ++i) {
            // Sources are told apart by what changed: a longer call list means the provider, a
            // house ad that is shown and not destroyed means a house turn, and a higher failure
            // count means neither had an ad.
            const auto providerShows = p.calls.size();
            const int failsBefore = fails();
            show(i);
            FakeHouseAd* shownHouseAd = nullptr;
            // A house ad that is merely held has no shows, and a finished one has been destroyed,
            // so what remains is the ad on screen. The search runs before the frame, while the ad
            // is still open.
            for (auto& ad : services.handedOut)
                if (ad->shows > 0 && ad->destroys == 0) shownHouseAd = ad.get();
            rt.Frame();
            if (p.calls.size() > providerShows) {
                got += 'P';
                finishProviderAd();
            } else if (shownHouseAd) {
                got += 'C';
                // Hidden plays the user closing the ad. The mechanism destroys it by the end of
                // the next frame, and exactly once.
                shownHouseAd->Hidden.Invoke();
                rt.Frame();
                EXPECT_EQ(shownHouseAd->destroys, 1);
            } else {
                // The question mark stands for a show that gave neither an ad nor a failure. It
                // matches no expected string, so a silent show fails the test.
                got += fails() > failsBefore ? 'F' : '?';
            }
        }
        return got;
    }

    // Binds the services anew for each mechanism, so a test sets its remote values first. Tests
    // that make several in a loop destroy each one at the end of its round.
    template <class T>
    T* Make(const char* name) {
        services.Bind();
        return engine::GameObject::Create(name)->AddComponent<T>();
    }
};

// Which source each of a series of shows used: 'P' provider, 'C' house ad, 'F' failure.
struct SourceCase {
    const char* name;
    const char* interval;  // remote value
    bool providerReady;
    bool houseAds;
    const char* expected;
};

using InterstitialMechanismTest = MechanismFixture;

TEST_F(InterstitialMechanismTest, EachShowTakesTheSourceItsTurnAsks) {
    // A positive interval n gives every n-th show to a house ad: with 3, shows 3 and 6, so PPCPPC.
    // Zero uses house ads only when the provider has nothing, and -1 or text that is no number
    // turns them off, even if the show then fails. A house turn that finds no house ad goes to the
    // provider.
    const SourceCase cases[] = {
        {"every third show is a house ad", "3", true, true, "PPCPPC"},
        {"house ads off", "-1", true, true, "PPPPPP"},
        {"interval 0 prefers the provider", "0", true, true, "PPPPPP"},
        {"interval 0 falls back to house ads", "0", false, true, "CCCCCC"},
        {"a house turn without a house ad uses the provider", "2", true, false, "PPPPPP"},
        {"a house turn every show", "1", true, true, "CCCCCC"},
        {"nothing anywhere fails", "-1", false, true, "FFFFFF"},
        {"unparsable interval means off", "abc", false, true, "FFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.remote["VozoInterstitialInterval"] = c.interval;
        services.available = c.houseAds;
        // Ads from the previous case would otherwise be searched again by Sources.
        services.handedOut.clear();
        auto* m = Make<InterstitialMechanism>("InterstitialMechanism");
        FakeProvider p;
        p.interstitialReady = c.providerReady;
        m->Initialize();
        m->SetAdsProvider(&p);
        int fails = 0;
        m->InterstitialFailEvent.Add([&] { ++fails; });
        // A provider interstitial is ended by raising its end event, so the next show does not
        // start while one is still open.
        const std::string got = Sources(
            p, [&](int) { m->ShowInterstitial("level_end"); }, [&] { return fails; }, [&] { p.EndOfAdEvent.Invoke(); });
        EXPECT_EQ(got, c.expected);
        engine::Object::DestroyImmediate(m->gameObject());
    }
}

TEST_F(InterstitialMechanismTest, NoAdFailsAtTheEndOfTheFrameNotAtTheCall) {
    auto* m = Make<InterstitialMechanism>("InterstitialMechanism");
    m->Initialize();
    m->SetAdsProvider(&provider);
    int fails = 0;
    m->InterstitialFailEvent.Add([&] { ++fails; });
    m->ShowInterstitial("menu");
    // The failure is put off to the frame's end, so a caller may finish its own work after
    // ShowInterstitial before its listener runs.
    EXPECT_EQ(fails, 0);
    rt.Frame();
    EXPECT_EQ(fails, 1);
    // A failed show does not move the counter, so failures do not bring the next house turn
    // closer. The placement is remembered all the same.
    EXPECT_EQ(m->normalAdsCounter, 0);
    EXPECT_EQ(m->lastPlacement, "menu");
}

TEST_F(InterstitialMechanismTest, ProviderEventsReachTheListeners) {
    auto* m = Make<InterstitialMechanism>("InterstitialMechanism");
    m->Initialize();
    m->SetAdsProvider(&provider);
    FakeProvider second;
    m->SetAdsProvider(&second);  // only the first provider is taken
    std::vector<std::string> seen;
    m->InterstitialDisplayEvent.Add([&](std::string p) { seen.push_back("display:" + p); });
    m->InterstitialCloseEvent.Add([&] { seen.push_back("close"); });
    m->InterstitialClickEvent.Add([&] { seen.push_back("click"); });
    m->InterstitialFailEvent.Add([&] { seen.push_back("fail"); });
    provider.InterstitialDisplayEvent.Invoke("shop");
    provider.InterstitialClickedEvent.Invoke();
    provider.EndOfAdEvent.Invoke();
    provider.AdFailEvent.Invoke();
    // The second provider was refused, so its end event must not add another close to the list.
    second.EndOfAdEvent.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"display:shop", "click", "close", "fail"}));
}

TEST_F(InterstitialMechanismTest, ConfigurationFollowsFetchesAndAnEmptyValueKeepsTheLastInterval) {
    services.remote["VozoInterstitialInterval"] = "4";
    auto* m = Make<InterstitialMechanism>("InterstitialMechanism");
    m->Initialize();
    EXPECT_EQ(m->cpInterstitialInterval, 4);
    services.remote["VozoInterstitialInterval"] = "";
    // The event stands for a finished fetch and makes the mechanism read its value again. An empty
    // value changes nothing, so the interval stays 4.
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Invoke();
    EXPECT_EQ(m->cpInterstitialInterval, 4);
    services.remote["VozoInterstitialInterval"] = "2.5";
    FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Invoke();
    // 2.5 is not a whole number. It is not cut to 2 but turns house ads off, just like other
    // unreadable text.
    EXPECT_EQ(m->cpInterstitialInterval, -1);
}

TEST_F(InterstitialMechanismTest, AReadinessQueryHoldsAHouseAdThatTheNextShowUses) {
    services.remote["VozoInterstitialInterval"] = "0";
    services.available = true;
    auto* m = Make<InterstitialMechanism>("InterstitialMechanism");
    m->Initialize();
    m->SetAdsProvider(&provider);
    // The query does more than answer: it takes a house ad and keeps it, so a yes can be honoured
    // later.
    EXPECT_TRUE(m->IsInterstitialReady("menu"));
    ASSERT_EQ(services.handedOut.size(), 1u);
    // No further house ad can be had from here on, so the show can succeed only with the one
    // already held.
    services.available = false;
    m->ShowInterstitial("menu");
    EXPECT_EQ(services.handedOut[0]->shows, 1);
}

TEST_F(InterstitialMechanismTest, AHouseAdThatFailsToShowIsDestroyedBeforeTheFailure) {
    services.remote["VozoInterstitialInterval"] = "1";
    services.available = true;
    auto* m = Make<InterstitialMechanism>("InterstitialMechanism");
    m->Initialize();
    // The start value -1 separates a failure that was never reported from one reported before the
    // ad was destroyed, which would give 0.
    int destroysAtFail = -1;
    m->InterstitialFailEvent.Add([&] { destroysAtFail = services.handedOut[0]->destroys; });
    m->ShowInterstitial("menu");
    services.handedOut[0]->ShowFailed.Invoke();
    rt.Frame();
    EXPECT_EQ(destroysAtFail, 1);
    // The holder is empty again, so a later show cannot pick up the destroyed ad.
    EXPECT_FALSE(m->cpInterstitial);
}

using RewardedMechanismTest = MechanismFixture;

TEST_F(RewardedMechanismTest, EachShowTakesTheSourceItsTurnAsks) {
    // The turns work as for interstitials: with 2, shows 2, 4 and 6 are house ads. In the last row
    // a house ad could be had, but -1 forbids it and the show fails.
    const SourceCase cases[] = {
        {"every second show is a house ad", "2", true, true, "PCPCPC"},
        {"house ads off", "-1", true, true, "PPPPPP"},
        {"interval 0 falls back to house ads", "0", false, true, "CCCCCC"},
        {"no video anywhere fails", "0", false, false, "FFFFFF"},
        {"house ads off and no video fails", "-1", false, true, "FFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services.remote["VozoRewardedInterval"] = c.interval;
        services.available = c.houseAds;
        services.handedOut.clear();
        auto* m = Make<RewardedMechanism>("RewardedMechanism");
        FakeProvider p;
        p.videoReady = c.providerReady;
        m->Initialize();
        m->SetAdsProvider(&p);
        std::vector<std::string> failPlacements;
        m->VideoFailEvent.Add([&](std::string placement) { failPlacements.push_back(placement); });
        // Each show gets its own placement, from x3_0 to x3_5, so a failure can be matched to its
        // request. The empty last function means that a provider video needs no closing event
        // before the next show.
        const std::string got = Sources(
            p, [&](int i) { m->ShowRewarded("x3_" + std::to_string(i)); },
            [&] { return static_cast<int>(failPlacements.size()); }, [] {});
        // The position of the first F is the number of the first failed show. For FFFFFF it is 0,
        // so failure 2 must name x3_2. The sum holds because failures in this table come in one
        // unbroken run.
        for (std::size_t i = 0; i < failPlacements.size(); ++i)  // each failure names its own request
            EXPECT_EQ(failPlacements[i], "x3_" + std::to_string(got.find('F') + i));
        EXPECT_EQ(got, c.expected);
        engine::Object::DestroyImmediate(m->gameObject());
    }
}

TEST_F(RewardedMechanismTest, WithAProviderReadinessIsTheProvidersEvenWhenAHouseAdCouldShow) {
    services.remote["VozoRewardedInterval"] = "0";
    services.available = true;
    auto* m = Make<RewardedMechanism>("RewardedMechanism");
    m->Initialize();
    m->SetAdsProvider(&provider);
    // Unlike the interstitial query, this one answers for the provider alone, so it may say no
    // although the show right after it succeeds with a house ad. A caller cannot take a no as
    // proof that ShowRewarded would fail.
    EXPECT_FALSE(m->IsRewardedReady("x3"));
    m->ShowRewarded("x3");
    ASSERT_FALSE(services.handedOut.empty());
    EXPECT_EQ(services.handedOut[0]->shows, 1);
}

TEST_F(RewardedMechanismTest, AHouseAdPaysOnlyWhenItGrantsTheRewardAndIsReplacedAtOnce) {
    services.remote["VozoRewardedInterval"] = "1";
    services.available = true;
    auto* m = Make<RewardedMechanism>("RewardedMechanism");
    m->Initialize();
    std::vector<std::string> outcomes;
    m->VideoSuccessEvent.Add([&] { outcomes.push_back("success"); });
    m->VideoCanceledEvent.Add([&] { outcomes.push_back("cancel"); });
    for (bool grant : {false, true}) {
        m->ShowRewarded("x3");
        // The test keeps its own copy of the handle, because the mechanism drops the ad and takes
        // a new one before the checks below.
        auto ad = services.handedOut.back();
        ASSERT_EQ(ad->shows, 1);
        // The flag is set before the ad hides, as the outcome depends on it: false gives a cancel,
        // true a success.
        ad->GrantReward = grant;
        ad->Hidden.Invoke();
        // In the first round the list must still be empty, and in the second it may hold just the
        // cancel from the first.
        EXPECT_TRUE(outcomes.empty() || outcomes.size() == (grant ? 1u : 0u));  // not before the frame ends
        rt.Frame();
        EXPECT_EQ(ad->destroys, 1);
        EXPECT_TRUE(m->cpRewarded);  // the replacement
        EXPECT_NE(m->cpRewarded.ad(), ad);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"cancel", "success"}));
}

TEST_F(RewardedMechanismTest, ProviderOutcomesReachTheListenersThroughTheVirtualOperations) {
    // The override notes the call and passes it on to the base, which raises the event. Without
    // that second step the listeners would hear nothing.
    struct Counting : RewardedMechanism {
        std::vector<std::string> seen;
        void OnVideoSuccessEvent() override {
            seen.push_back("success");
            RewardedMechanism::OnVideoSuccessEvent();
        }
    };
    services.Bind();
    auto* go = engine::GameObject::Create("RewardedMechanism");
    // The component is registered as a RewardedMechanism while the object passed in is a Counting,
    // which is why the cast back to Counting is valid.
    auto* m = static_cast<Counting*>(go->AddComponent(engine::TypeInfo::Of<RewardedMechanism>(), std::make_unique<Counting>()));
    m->Initialize();
    m->SetAdsProvider(&provider);
    std::vector<std::string> seen;
    m->VideoSuccessEvent.Add([&] { seen.push_back("success"); });
    m->VideoCanceledEvent.Add([&] { seen.push_back("cancel"); });
    m->VideoDisplayEvent.Add([&](std::string p) { seen.push_back("display:" + p); });
    m->VideoFailEvent.Add([&](std::string p) { seen.push_back("fail:" + p); });
    m->VideoCachedSuccessfulEvent.Add([&] { seen.push_back("cached"); });
    provider.VideoCachedSuccessfulEvent.Invoke();
    provider.VideoDisplayEvent.Invoke("x3");
    provider.VideoSuccessEvent.Invoke();
    provider.VideoCaneceledEvent.Invoke();
    provider.VideoFailEvent.Invoke("x3");
    EXPECT_EQ(seen, (std::vector<std::string>{"cached", "display:x3", "success", "cancel", "fail:x3"}));
    // This is the list inside the subclass, not the local one above. One entry shows that the
    // provider's success went through the override exactly once.
    EXPECT_EQ(m->seen, (std::vector<std::string>{"success"}));
    provider.videoShowing = true;
    EXPECT_TRUE(m->IsRewardedShowed());
}

using BannerMechanismTest = MechanismFixture;

TEST_F(BannerMechanismTest, EveryIntervalThBannerOfTheRunIsAHouseBanner) {
    services.remote["VozoBannerInterval"] = "3";
    services.available = true;
    auto* m = Make<BannerMechanism>("BannerMechanism");
    m->SetAdsProvider(&provider);
    std::string got;
    for (int i = 0; i < 7; ++i) {
        const auto before = services.handedOut.size();
        // A house banner can be used again instead of being replaced, so a new ad in the list is
        // not the only sign of a house turn; a higher show count on the last ad is the other.
        const int shownBefore = services.handedOut.empty() ? 0 : services.handedOut.back()->shows;
        provider.calls.clear();
        m->ShowBanner();
        const bool house = services.handedOut.size() > before ||
                           (!services.handedOut.empty() && services.handedOut.back()->shows > shownBefore);
        got += house ? 'C' : 'P';
        // On a house turn the last order to the provider is to hide its banner, so the two never
        // stay on screen together. On a provider turn the last order must be something else.
        EXPECT_EQ(house, provider.calls.back() == "hideBanner");
        EXPECT_TRUE(m->bannerOnScreen);
        m->HideBanner(false);
    }
    // The first banner is already a house one, then every third after it: numbers 1, 4 and 7.
    // Interstitials differ, as their house ad comes at the end of each group of three.
    EXPECT_EQ(got, "CPPCPPC");
    // The counter covers banners from both sources, seven in all.
    EXPECT_EQ(m->count, 7);
}

TEST_F(BannerMechanismTest, TheRotationPeriodDefaultsTo20SecondsAndRotatesOnTime) {
    const std::pair<const char*, float> periods[] = {{"", 20.f}, {"0", 20.f}, {"7.5", 7.5f}};
    for (auto [value, expected] : periods) {
        SCOPED_TRACE(value);
        services.remote["BannerRefreshTime"] = value;
        services.remote["VozoBannerInterval"] = "2";
        auto* m = Make<BannerMechanism>("BannerMechanism");
        m->SetAdsProvider(&provider);
        m->ShowBanner();
        EXPECT_FLOAT_EQ(m->refreshTimer, expected);
        const int count = m->count;
        // The first run stops half a second before the period ends and the second goes half a
        // second past it. For 7.5 that means checks at 7 s and 8 s, with one rotation between
        // them.
        rt.RunFor(expected - 0.5f);
        EXPECT_EQ(m->count, count);
        rt.RunFor(1.0);
        EXPECT_EQ(m->count, count + 1);  // rotated once
        engine::Object::DestroyImmediate(m->gameObject());
    }
    services.remote["BannerRefreshTime"] = "soon";
    auto* m = Make<BannerMechanism>("BannerMechanism");
    // Nine is neither the default of 20 nor a value from the settings, so finding it again shows
    // that the unreadable text was ignored rather than replaced by the default.
    m->refreshTimer = 9;
    m->ShowBanner();
    EXPECT_FLOAT_EQ(m->refreshTimer, 9);  // a bad value keeps the last period
}

TEST_F(BannerMechanismTest, AFullscreenAdHidesTheBannerAndItComesBackOnlyIfStillWanted) {
    auto* m = Make<BannerMechanism>("BannerMechanism");
    m->SetAdsProvider(&provider);
    m->ShowBanner();
    ASSERT_TRUE(m->bannerOnScreen);
    EXPECT_EQ(provider.calls.back(), "banner");

    m->FullscreenAdShowed();
    EXPECT_FALSE(m->bannerOnScreen);
    // Two flags are needed here: the banner is off the screen, but the wish for it is kept so that
    // the end of the ad can bring it back.
    EXPECT_TRUE(m->bannerShouldBeShowed);
    EXPECT_EQ(provider.calls.back(), "hideBanner");
    provider.calls.clear();
    m->ShowBanner();  // the game asks during the ad: nothing yet
    EXPECT_TRUE(provider.calls.empty());

    // The end of a full-screen ad is heard through the Kavlo events, here a rewarded success and
    // further down an interstitial close. Either one lifts the block set by FullscreenAdShowed.
    Kavlo::VideoSuccessEvent.Invoke();
    EXPECT_TRUE(m->bannerOnScreen);
    EXPECT_FALSE(m->interstitialOnScreen);
    EXPECT_EQ(provider.calls.back(), "banner");

    // Hidden by the game while the next ad shows: it stays hidden afterwards.
    m->FullscreenAdShowed();
    // The banner is already off the screen at this moment, so the call matters for the wish alone:
    // the close that follows must not bring the banner back.
    m->HideBanner(true);
    provider.calls.clear();
    Kavlo::InterstitialCloseEvent.Invoke();
    EXPECT_FALSE(m->bannerOnScreen);
    EXPECT_TRUE(provider.calls.empty() || provider.calls.back() != "banner");
}

TEST_F(BannerMechanismTest, AHouseBannerVisibleLongerThanThePeriodIsDestroyedAtItsNextHiding) {
    services.remote["VozoBannerInterval"] = "1";
    services.remote["BannerRefreshTime"] = "5";
    services.available = true;
    auto* m = Make<BannerMechanism>("BannerMechanism");
    m->SetAdsProvider(&provider);
    m->ShowBanner();
    ASSERT_EQ(services.handedOut.size(), 1u);
    // Each stretch of 3 s is shorter than the 5 s period. Only the sum of both, 6 s, goes beyond
    // it, so the visible time must carry over from one show to the next.
    rt.RunFor(3);
    m->HideBanner(false);
    // Below the period the banner is hidden but kept, and the next show uses it again without
    // asking for a new one.
    EXPECT_EQ(services.handedOut[0]->hides, 1);
    EXPECT_EQ(services.handedOut[0]->destroys, 0);
    m->ShowBanner();  // the same banner again
    EXPECT_EQ(services.handedOut.size(), 1u);
    rt.RunFor(3);
    m->HideBanner(false);  // 6 s in total
    EXPECT_EQ(services.handedOut[0]->destroys, 1);
    m->ShowBanner();
    // The old banner was destroyed when it was hidden, so this show has to take a second one.
    EXPECT_EQ(services.handedOut.size(), 2u);
}

TEST_F(BannerMechanismTest, AProviderBannerThatArrivesOverAHouseBannerIsHiddenAgain) {
    services.remote["VozoBannerInterval"] = "1";
    services.available = true;
    auto* m = Make<BannerMechanism>("BannerMechanism");
    m->SetAdsProvider(&provider);
    int shown = 0;
    m->BannerShowedEvent().Add([&] { ++shown; });
    m->ShowBanner();
    services.handedOut[0]->Shown.Invoke();
    EXPECT_EQ(shown, 1);
    provider.calls.clear();
    // This plays a provider banner whose load ends late, while a house banner is showing. The
    // mechanism answers with a single hide order and nothing else.
    provider.BannerShowEvent.Invoke();
    EXPECT_EQ(provider.calls, (std::vector<std::string>{"hideBanner"}));
    EXPECT_EQ(BannerMechanism::Instance(), m);
}

}  // namespace
