// The mediation provider over the test-ads network: start-up, load retries, the reward
// decision (also under random faulty callbacks), failures and the banner.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/storage/Settings.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "sdk/ads/mopub/MoPubConfigurator.h"
#include "sdk/ads/mopub/MoPubProvider.h"
#include "sdk/outside/testads/TestAdsNetwork.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/ads/AdsTestSupport.h"

using namespace Quarrow::HyperCasual;
using Quarrow::TestAds::RewardOutcome;
using Quarrow::TestAds::TestAdsNetwork;
using Quarrow::TestAds::TestAdsSettings;

namespace {

// Drives the mediation provider against a simulated ad network in simulated time and checks what
// reaches the game. The fixture binds fake services, creates the provider, records its video
// events as strings in one list, and steps frames until the network has started. A test usually
// picks network settings, shows an ad, steps frames until a condition holds, and compares the
// whole list, so a missing outcome and a doubled one both fail. The tests without the fixture
// cover the network configuration builder and the parsing of the test network's settings.
struct ProviderFixture : ::testing::Test {
    ads_test::FakeServices services;
    engine::Runtime rt;
    MoPubProvider* provider = nullptr;
    std::vector<std::string> outcomes;  // "success", "cancel", "fail:placement"

    // The order matters: services and network settings are in place before the provider exists,
    // and handlers and consent are set before Initialize, so no video event raised during start-up
    // is missed. The assertion at the end leaves only this helper when it fails; the calling test
    // carries on.
    void Start(TestAdsSettings settings, bool consent = true) {
        services.Bind();
        TestAdsNetwork::ResetSettings(settings);
        provider = engine::GameObject::Create("MoPubProvider")->AddComponent<MoPubProvider>();
        provider->VideoSuccessEvent.Add([this] { outcomes.push_back("success"); });
        provider->VideoCaneceledEvent.Add([this] { outcomes.push_back("cancel"); });
        provider->VideoFailEvent.Add([this](std::string p) { outcomes.push_back("fail:" + p); });
        provider->SetConsent(consent);
        provider->Initialize({"rewarded-unit", "interstitial-unit", "banner-unit"}, true);
        for (int i = 0; i < 600 && !TestAdsNetwork::IsSdkInitialized(); ++i) rt.Frame();
        ASSERT_TRUE(TestAdsNetwork::IsSdkInitialized());
    }
    // Runs no frame if the condition already holds. It returns quietly when the time runs out, so
    // the caller must check the condition again wherever it matters. Time is counted in frame
    // steps, not on the wall clock: 30 s at 1/60 is about 1800 frames.
    void FramesUntil(const std::function<bool()>& done, double maxSeconds = 30, double step = 1.0 / 60) {
        for (double t = 0; t < maxSeconds && !done(); t += step) rt.Frame(step);
    }
    // The close at 1.5 s falls after the 1 s countdown, so a video normally runs long enough to
    // earn its reward.
    static TestAdsSettings Quick() {
        TestAdsSettings s;
        s.loadLatency = 0.1;
        s.rewardedDuration = 1;
        s.autoClose = 1.5;
        return s;
    }
};

TEST_F(ProviderFixture, StartsWithTheThreeUnitsAndLoadsBothFullscreenKinds) {
    Start(Quick());
    EXPECT_EQ(provider->rewardedId, "rewarded-unit");
    EXPECT_EQ(provider->interstitialId, "interstitial-unit");
    EXPECT_EQ(provider->bannerId, "banner-unit");
    EXPECT_TRUE(TestAdsNetwork::partnerConsent());
    ASSERT_TRUE(provider->impressionTracker);
    EXPECT_EQ(provider->impressionTracker->gameObject()->name(), "AdImpressionTracker");
    FramesUntil([&] { return provider->IsVideoAvailable("x") && provider->IsInterstitialReady("x"); });
    EXPECT_TRUE(provider->IsVideoAvailable("x"));
    EXPECT_TRUE(provider->IsInterstitialReady("x"));
}

TEST_F(ProviderFixture, NothingIsAnsweredOrRequestedBeforeTheSdkStarted) {
    services.Bind();
    auto* p = engine::GameObject::Create("MoPubProvider")->AddComponent<MoPubProvider>();
    EXPECT_FALSE(p->IsVideoAvailable("x"));
    EXPECT_FALSE(p->IsInterstitialReady("x"));
    p->ShowVideo("x");
    p->ShowAdWithLocation("x");
    p->ShowBanner();
    rt.Frames(10);
    EXPECT_EQ(TestAdsNetwork::RequestCount(), 0);
}

TEST_F(ProviderFixture, FailedLoadsRetryAfterZeroTwoFourAndSixSeconds) {
    TestAdsSettings s = Quick();
    s.fillRate = 0;
    s.loadLatency = 0;
    Start(s);
    // Entry i of one list is paired with entry i of the other, so both handlers are added with no
    // frame between them; a missed event would shift the pairs.
    std::vector<double> failedAt, requestedAt;
    provider->InterstitialCachedFailEvent.Add([&] { failedAt.push_back(engine::Time::realtimeSinceStartupAsDouble()); });
    provider->GetInterstitialRequestEvent.Add([&] { requestedAt.push_back(engine::Time::realtimeSinceStartupAsDouble()); });
    FramesUntil([&] { return requestedAt.size() >= 4; }, 30);
    ASSERT_GE(requestedAt.size(), 4u);
    ASSERT_GE(failedAt.size(), 4u);
    // The first load failed during start-up; each failure is followed by its retry.
    const double expected[] = {0, 2, 4, 6};
    // A delay can only end on a frame, hence the tolerance of one and a half frames, 0.025 s: the
    // third gap must lie between 3.975 and 4.025 s.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(requestedAt[i] - failedAt[i], expected[i], 1.5 / 60) << "retry " << i;

    TestAdsNetwork::ResetSettings(Quick());  // fill again: the count starts over
    FramesUntil([&] { return provider->interstitialFailCoint == 0; }, 30);
    EXPECT_EQ(provider->interstitialFailCoint, 0);
}

TEST_F(ProviderFixture, TheRewardIsDecidedOneSecondAfterTheClose) {
    struct Case {
        const char* name;
        RewardOutcome reward;
        double rewardDelay;
        double autoClose;
        const char* expected;
    };
    // The close starts a one-second wait, and a reward counts if it comes before the wait ends:
    // 0.5 s after the close pays, 2 s after does not. In the last row the video closes at 0.5 s,
    // before its 1 s countdown is over, so nothing is earned even though the outcome is set to
    // Earned.
    const Case cases[] = {
        {"reward before the close", RewardOutcome::Earned, 0, 1.5, "success"},
        {"reward reported twice pays once", RewardOutcome::Twice, 0, 1.5, "success"},
        {"reward right after the close", RewardOutcome::AfterClose, 0, 1.5, "success"},
        {"reward 0.5 s after the close", RewardOutcome::Late, 0.5, 1.5, "success"},
        {"reward 2 s after the close", RewardOutcome::Late, 2, 1.5, "cancel"},
        {"no reward", RewardOutcome::NotEarned, 0, 1.5, "cancel"},
        {"closed before the countdown ends", RewardOutcome::Earned, 0, 0.5, "cancel"},
    };
    Start(Quick());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestAdsSettings s = Quick();
        s.reward = c.reward;
        s.rewardDelay = c.rewardDelay;
        s.autoClose = c.autoClose;
        TestAdsNetwork::ResetSettings(s);
        FramesUntil([&] { return provider->IsVideoAvailable("x3"); });
        outcomes.clear();
        const int showed = engine::Settings::GetInt("kavlo_showed_video");
        const int canceled = engine::Settings::GetInt("kavlo_canceled_video");
        provider->ShowVideo("x3");
        EXPECT_TRUE(provider->IsVideoShowed());
        FramesUntil([&] { return !outcomes.empty(); });
        // The latest reward in the table comes 2 s after the close, about 1 s after the verdict,
        // so 3 s are enough to see it arrive.
        rt.RunFor(3);  // anything late arrives and changes nothing
        EXPECT_EQ(outcomes, std::vector<std::string>{c.expected});
        EXPECT_FALSE(provider->IsVideoShowed());
        EXPECT_EQ(engine::Settings::GetInt("kavlo_showed_video"), showed + 1);
        // The comparison adds 1 for a cancel and 0 otherwise. One side must be a std::string,
        // because two character pointers would be compared by address.
        EXPECT_EQ(engine::Settings::GetInt("kavlo_canceled_video"), canceled + (c.expected == std::string("cancel")));
    }
}

TEST_F(ProviderFixture, ShowingWithNothingLoadedFailsAtTheEndOfTheFrameAndLoads) {
    TestAdsSettings s = Quick();
    s.fillRate = 0;
    Start(s);
    const int requests = TestAdsNetwork::RequestCount();
    // With no fill each load ends in failure, so the flag drops between attempts. The show must
    // fall into such a gap, with no video loaded and no load running.
    FramesUntil([&] { return !provider->whileVideoCaching; });
    provider->ShowVideo("x3");
    // The failure is not raised from inside ShowVideo; the caller gets control back first and
    // hears of it within the next frame.
    EXPECT_TRUE(outcomes.empty());
    rt.Frame();
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail:x3"});
    EXPECT_GT(TestAdsNetwork::RequestCount(), requests);
    EXPECT_EQ(engine::Settings::GetInt("kavlo_showed_video"), 0);
}

TEST_F(ProviderFixture, AVideoThatFailsToPlayIsNotCounted) {
    TestAdsSettings s = Quick();
    s.showFailRate = 1;
    Start(s);
    FramesUntil([&] { return provider->IsVideoAvailable("x3"); });
    provider->ShowVideo("x3");
    FramesUntil([&] { return !outcomes.empty(); });
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail:x3"});
    EXPECT_EQ(engine::Settings::GetInt("kavlo_showed_video"), 0);
    EXPECT_FALSE(provider->IsVideoShowed());
}

TEST_F(ProviderFixture, HidingTheBannerWhileItLoadsHidesItWhenItArrives) {
    Start(Quick());
    std::vector<std::string> seen;
    provider->BannerShowEvent.Add([&] { seen.push_back("show"); });
    provider->BannerHideEvent.Add([&] { seen.push_back("hide"); });
    provider->ShowBanner();
    EXPECT_TRUE(provider->isBannerCaching);
    // This does not call off the load. The banner still arrives, is reported as shown and then
    // hidden, which is why a show comes before the hide in the list.
    provider->HideBanner();
    FramesUntil([&] { return !seen.empty() && seen.back() == "hide"; }, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"show", "hide"}));
    EXPECT_FALSE(TestAdsNetwork::IsBannerVisible());
    seen.clear();
    provider->ShowBanner();  // loaded now: shown at once
    EXPECT_EQ(seen, std::vector<std::string>{"show"});
    EXPECT_TRUE(TestAdsNetwork::IsBannerVisible());
}

TEST_F(ProviderFixture, AFailedBannerLoadIsRetriedWhileTheBannerIsWanted) {
    TestAdsSettings s = Quick();
    s.fillRate = 0;
    Start(s);
    int notShown = 0;
    provider->BannerIsNotShownEvent.Add([&] { ++notShown; });
    provider->ShowBanner();
    FramesUntil([&] { return notShown == 1; }, 5);
    TestAdsNetwork::ResetSettings(Quick());
    // ShowBanner is not called a second time, so a visible banner can only come from the
    // provider's own retry.
    FramesUntil([&] { return TestAdsNetwork::IsBannerVisible(); }, 5);
    EXPECT_TRUE(TestAdsNetwork::IsBannerVisible());
    EXPECT_TRUE(provider->isBannerCached);
}

// Random faulty callbacks around 10^5 shows: rewards doubled, late, missing or after the
// judgement, closes doubled, play failures before or after the close. Every show must end in
// exactly one outcome, and it is a success exactly when a reward arrived in time.
TEST_F(ProviderFixture, EveryShowPaysAtMostOnceAndExactlyWhenARewardArrivedInTime) {
    TestAdsSettings s;
    s.loadLatency = 0;
    s.rewardedDuration = 1e6;  // the test sends every reward and close itself
    s.reward = RewardOutcome::NotEarned;
    s.overlays = false;  // only the callbacks matter here
    Start(s);
    // Half-second frames keep 10^5 shows quick; the judgement comes 1.5 s after the close
    // call (the close arrives a frame later, then the 1 s wait), well clear of both groups.
    const double step = 0.5;
    // A fixed seed makes the show number in a failure message reproducible. The draws use plain
    // remainders, since the standard fixes this generator's output but not that of its
    // distributions.
    std::mt19937 random(20261224);
    // Seconds relative to the close call. A negative value only marks a reward before the close:
    // it is delivered with no delay and followed by one frame.
    const double inTime[] = {-0.5, 0, 0.5, 1.0};
    const double tooLate[] = {2.0, 2.5};
    const nlohmann::json unit = {{"adUnitId", "rewarded-unit"}};
    const nlohmann::json reward = {{"adUnitId", "rewarded-unit"}, {"label", "coins"}, {"amount", 1}};
    int shows = 0, earned = 0, failed = 0;
    std::vector<int> perShow;
    const int total = 100000;
    for (int i = 0; i < total; ++i) {
        FramesUntil([&] { return provider->IsVideoAvailable("x3"); }, 5, step);
        ASSERT_TRUE(provider->IsVideoAvailable("x3"));
        outcomes.clear();
        provider->ShowVideo("x3");
        ++shows;
        rt.Frame(step);
        const bool failFirst = random() % 10 == 0;
        bool inTimeReward = false;
        const int rewards = static_cast<int>(random() % 3);
        for (int r = 0; r < rewards; ++r) {
            const bool late = random() % 4 == 0;
            const double at = late ? tooLate[random() % 2] : inTime[random() % 4];
            inTimeReward = inTimeReward || !late;
            TestAdsNetwork::Deliver("EmitRewardedVideoReceivedRewardEvent", reward, at < 0 ? 0 : at);
            // This frame also brings forward a late reward drawn just before it, from 2.0 s to 1.5
            // s after the close call. That cannot change the expectation, because the reward
            // delivered here has already set inTimeReward.
            if (at < 0) rt.Frame(step);  // before the close
        }
        if (failFirst) TestAdsNetwork::Deliver("EmitRewardedVideoFailedToPlayEvent", {{"adUnitId", "rewarded-unit"}, {"error", "x"}});
        ASSERT_TRUE(TestAdsNetwork::Close());
        // A second close, 0 to 2 s later, must neither start a second verdict nor postpone the
        // first.
        if (random() % 5 == 0) TestAdsNetwork::Deliver("EmitRewardedVideoClosedEvent", unit, step * (random() % 5));
        // Unlike failFirst, this failure follows the close and does not enter the expected
        // outcome, so the provider has to ignore it.
        if (random() % 7 == 0)
            TestAdsNetwork::Deliver("EmitRewardedVideoFailedToPlayEvent", {{"adUnitId", "rewarded-unit"}, {"error", "y"}},
                                    step * (random() % 5));
        // Until every stray callback of this show is out and its outcome is in.
        FramesUntil([&] { return TestAdsNetwork::PendingCallbacks() == 0 && !outcomes.empty(); }, 10, step);
        rt.Frame(step);
        perShow.push_back(static_cast<int>(outcomes.size()));
        ASSERT_EQ(outcomes.size(), 1u) << "show " << i;
        const std::string expected = failFirst ? "fail:x3" : inTimeReward ? "success" : "cancel";
        ASSERT_EQ(outcomes[0], expected) << "show " << i;
        earned += expected == "success";
        failed += failFirst;
    }
    EXPECT_EQ(shows, total);
    // With 0, 1 or 2 rewards equally likely and each in time with chance 3/4, about (0 + 0.75 +
    // 0.9375) / 3 = 56 % of the shows get one in time. Less the tenth that fail, some 50,600
    // successes are expected against a bound of 33,333, and about 10,000 failures against 5,000.
    EXPECT_GT(earned, total / 3);  // the mix really exercised both sides
    EXPECT_GT(failed, total / 20);
}

TEST(MoPubConfiguratorTest, NetworksJoinOnlyWithEveryParameterAndTheLogLevelIsRead) {
    engine::Runtime rt;
    ads_test::FakeServices services;
    services.local = {{"AdColony_appId", "app"}, {"adColony_allZoneIds", "z1,z2"}, {"AppLovin_id", "key"},
                      {"ChartBoost_id", "cb"},  // no signature: left out
                      {"IronSource_moPub_id", "is"}};
    services.remote = {{"MP_LOG_LEVEL", "Debug"}};
    services.Bind();
    auto c = MoPubConfigurator::GetConfiguration("rewarded-unit");
    EXPECT_EQ(c.adUnitId, "rewarded-unit");
    EXPECT_EQ(c.logLevel, MoPubConfigurator::LogLevel::Debug);
    std::vector<std::string> names;
    for (auto& n : c.mediatedNetworks) names.push_back(n.adapterConfigurationClassName);
    EXPECT_EQ(names, (std::vector<std::string>{"AdColonyAdapterConfiguration", "AppLovinAdapterConfiguration",
                                               "IronSourceAdapterConfiguration"}));
    EXPECT_EQ(c.mediatedNetworks[0].mediatedNetworkConfiguration.at("allZoneIds"), "z1,z2");
    // The value is matched with its exact case: Debug was accepted above, while debug and an empty
    // value fall back to None.
    for (auto [value, level] : {std::pair{"Info", MoPubConfigurator::LogLevel::Info},
                                std::pair{"debug", MoPubConfigurator::LogLevel::None},
                                std::pair{"", MoPubConfigurator::LogLevel::None}}) {
        services.remote["MP_LOG_LEVEL"] = value;
        EXPECT_EQ(MoPubConfigurator::GetConfiguration("u").logLevel, level) << value;
    }
}

TEST(TestAdsSettingsTest, BadValuesAreRejectedWithTheKeyAndChangeNothing) {
    // Each row is valid JSON with one fault: a number out of range, an unknown word, a wrong type,
    // or a root that is not an object. The second entry is text the error message must contain.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"fillRate": 1.5})", "fillRate"},     {R"({"loadLatency": -1})", "loadLatency"},
        {R"({"reward": "sometimes"})", "reward"}, {R"({"network": 3})", "network"},
        {R"({"seed": -4})", "seed"},              {R"([1, 2])", "object"},
    };
    for (auto [text, key] : bad) {
        TestAdsSettings s;
        std::string error;
        EXPECT_FALSE(s.Apply(nlohmann::json::parse(text), error)) << text;
        EXPECT_NE(error.find(key), std::string::npos) << error;
        EXPECT_EQ(s.ToJson(), TestAdsSettings().ToJson());
    }
    TestAdsSettings s;
    std::string error;
    ASSERT_TRUE(s.Apply(nlohmann::json::parse(R"({"fillRate": 0, "reward": "late", "rewardDelay": 2})"), error));
    EXPECT_EQ(s.fillRate, 0);
    EXPECT_EQ(s.reward, RewardOutcome::Late);
    EXPECT_FALSE(s.Load("/nonexistent/testads.json", error));
}

TEST(TestAdsSettingsTest, AHeadlessRunTakesItsFaultsFromTheDataDirectory) {
    const auto dir = std::filesystem::temp_directory_path() / ("crashcar-testads-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::pair<const char*, double> files[] = {{R"({"fillRate": 0.25, "reward": "twice"})", 0.25},
                                                    {"{not json", 1.0}};  // reported; the shipped values stay
    for (auto [text, fill] : files) {
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before the settings are read.
        std::ofstream(dir / "testads.json") << text;
        engine::Runtime rt;
        engine::SettingsSystem::Find()->SetDataDirectory(dir.string());
        int errors = 0;
        // Has to be added before settings() is called, since that call reads the file and reports
        // a bad one.
        auto counting = engine::Debug::logMessageReceived().Add([&](engine::LogType type, const std::string&) {
            errors += type == engine::LogType::Error;
        });
        EXPECT_DOUBLE_EQ(TestAdsNetwork::settings().fillRate, fill) << text;
        EXPECT_EQ(errors, fill == 1.0 ? 1 : 0) << text;
        // The handler refers to the local counter, which is destroyed at the end of this pass
        // before the runtime is, so it must be taken off here.
        engine::Debug::logMessageReceived().Remove(counting);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
