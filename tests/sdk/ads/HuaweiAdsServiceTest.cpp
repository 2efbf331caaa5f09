// The store build's ad provider over the test-ads network playing the native plug-in: start-up
// from the local configuration, the reload delays, the plug-in's reward verdicts (doubled,
// late, missing), the synchronous video failure, and the receiver's lifetime.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "sdk/ads/huawei/HuaweiAdsComponent.h"
#include "sdk/ads/huawei/HuaweiAdsService.h"
#include "sdk/outside/testads/HuaweiAdsPlugin.h"
#include "sdk/outside/testads/TestAdsNetwork.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/ads/AdsTestSupport.h"

using namespace Quarrow::HyperCasual;
using Quarrow::TestAds::HuaweiAdsPlugin;
using Quarrow::TestAds::RewardOutcome;
using Quarrow::TestAds::TestAdsNetwork;
using Quarrow::TestAds::TestAdsSettings;

namespace {

// The member order sets lifetimes. The lambdas bound by services point into it, so it must outlive
// the ad service, and the runtime must still exist when the service is destroyed. TearDown ends
// the service first, while the trace is still capturing.
struct HuaweiFixture : ::testing::Test {
    ads_test::FakeServices services;
    engine::Runtime rt;
    std::unique_ptr<HuaweiAdsService> service;
    std::vector<std::string> outcomes;  // "success", "cancel", "fail:placement"

    void SetUp() override { engine::Trace::StartCapture(); }
    void TearDown() override {
        service.reset();
        engine::Trace::StopCapture();
    }
    // May be called again within a test to replace the service; outcomes and the trace are not
    // cleared by it. Handlers and consent are set before Initialize, so nothing raised during
    // start-up is lost.
    void Start(TestAdsSettings settings, bool autoCaching = true, const std::string& testMode = "TRUE") {
        services.local = {{"HUAWEI_ADS_INTERSTITIAL_ID", "hw-interstitial"},
                          {"HUAWEI_ADS_VIDEO_ID", "hw-video"},
                          {"HUAWEI_ADS_BANNER_ID", "hw-banner"},
                          {"HUAWEI_ADS_TEST_MODE", testMode}};
        services.Bind();
        TestAdsNetwork::ResetSettings(settings);
        // On a second Start the new service is constructed before the assignment destroys the
        // previous one. Initialize comes only later, when the old one is gone.
        service = std::make_unique<HuaweiAdsService>();
        service->VideoSuccessEvent.Add([this] { outcomes.push_back("success"); });
        service->VideoCaneceledEvent.Add([this] { outcomes.push_back("cancel"); });
        service->VideoFailEvent.Add([this](std::string p) { outcomes.push_back("fail:" + p); });
        service->SetConsent(true);
        service->Initialize({}, autoCaching);
    }
    void FramesUntil(const std::function<bool()>& done, double maxSeconds = 30) {
        ads_test::FramesUntil(rt, done, maxSeconds);
    }
    // Real times of the plug-in calls named `call`, in order.
    static std::vector<double> CallTimes(const std::string& call) {
        // Reads everything captured so far in the test, so the counts grow across repeated starts
        // and tests compare them with earlier counts.
        std::vector<double> times;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == "outside" && l["sdk"] == "huawei-ads" && l["call"] == call) times.push_back(l["real"]);
        return times;
    }
    static TestAdsSettings Quick() { return ads_test::QuickNetwork(); }
};

TEST_F(HuaweiFixture, StartsFromTheLocalConfigurationAndLoadsHalfASecondLater) {
    Start(Quick());
    const auto& plugin = HuaweiAdsPlugin::getInstance();
    EXPECT_TRUE(plugin.initialized);
    EXPECT_EQ(plugin.interstitialId, "hw-interstitial");
    EXPECT_EQ(plugin.videoId, "hw-video");
    EXPECT_EQ(plugin.bannerId, "hw-banner");
    EXPECT_TRUE(plugin.consent);
    EXPECT_EQ(service->javaClass, "com.quarrow.plugins.huawei.ads.HuaweiAds");
    auto* receiver = engine::GameObject::Find(HuaweiAdsPlugin::receiverObjectName);
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(receiver->GetComponent<HuaweiAdsComponent>(), nullptr);
    // The receiver object gets the plug-in's messages and passes them on through this pointer.
    EXPECT_EQ(receiver->GetComponent<HuaweiAdsComponent>()->Service, service.get());

    const double started = engine::Time::realtimeSinceStartupAsDouble();
    FramesUntil([&] { return service->IsVideoAvailable("x3") && service->IsInterstitialReady("x"); }, 5);
    ASSERT_EQ(CallTimes("loadRewardedVideo").size(), 1u);
    // Loads begin on frame boundaries, so the tolerance is one and a half frames at 60 per second,
    // or 0.025 s.
    EXPECT_NEAR(CallTimes("loadRewardedVideo")[0] - started, 0.5, 1.5 / 60);
    EXPECT_NEAR(CallTimes("loadInterstitial")[0] - started, 0.5, 1.5 / 60);

    // Each round starts a new service, because the test mode is read from the configuration at
    // start-up. Both spellings of true switch it on; the other values leave it off.
    for (auto [text, on] : {std::pair{"True", true}, std::pair{"true", true}, std::pair{"yes", false},
                            std::pair{"", false}}) {
        Start(Quick(), true, text);
        EXPECT_EQ(HuaweiAdsPlugin::getInstance().testMode, on) << text;
    }
}

TEST_F(HuaweiFixture, FailedLoadsWaitTwiceAsLongEachTimeAndASuccessStartsOver) {
    TestAdsSettings s = Quick();
    s.fillRate = 0;
    // Without latency a load fails almost as soon as it starts, so the gaps measured below are the
    // retry waits alone.
    s.loadLatency = 0;
    Start(s);
    std::vector<double> failedAt;
    service->VideoCachedFailEvent.Add([&] { failedAt.push_back(engine::Time::realtimeSinceStartupAsDouble()); });
    FramesUntil([&] { return CallTimes("loadRewardedVideo").size() >= 4; }, 30);
    const auto loads = CallTimes("loadRewardedVideo");
    ASSERT_GE(loads.size(), 4u);
    const double expected[] = {1, 2, 4};
    // Each gap runs from a failure to the load that follows it. The first load waited 0.5 s, and
    // each failure doubles the wait: 1, 2, then 4 s. The fourth load therefore comes about 7.5 s
    // after the start, well within the 30 s limit.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(loads[i + 1] - failedAt[i], expected[i], 1.5 / 60) << "retry " << i;

    TestAdsNetwork::ResetSettings(Quick());
    // The next retry may be 8 s away, since a fourth failure doubles the wait once more, so this
    // needs a generous limit.
    FramesUntil([&] { return service->IsVideoAvailable("x3"); }, 30);
    EXPECT_FLOAT_EQ(service->videoLoadDelay, 0.5f);
    // The next load, after the video closes, waits 0.5 s again.
    service->ShowVideo("x3");
    FramesUntil([&] { return !outcomes.empty(); }, 10);
    rt.RunFor(3);
    const auto after = CallTimes("loadRewardedVideo");
    ASSERT_GT(after.size(), loads.size());
    bool halfSecond = false;
    for (const auto& l : engine::Trace::captured())
        if (l["type"] == "ad" && l["event"] == "load_scheduled" && l["format"] == "rewarded" && l["in"] == 0.5)
            halfSecond = true;
    EXPECT_TRUE(halfSecond);
}

TEST_F(HuaweiFixture, ThePluginsVerdictCountsOncePerShowAndAMissingOneIsACancel) {
    // The videos last 1 s, so closing at 1.5 s is after the end and closing at 0.5 s is before it.
    // The two late rows bracket the time the service waits for a verdict after the close: 0.5 s is
    // still accepted, 2 s is not.
    const ads_test::RewardCase cases[] = {
        {"rewarded at the end", RewardOutcome::Earned, 0, 1.5, "success"},
        {"rewarded twice pays once", RewardOutcome::Twice, 0, 1.5, "success"},
        {"rewarded right after the close", RewardOutcome::AfterClose, 0, 1.5, "success"},
        {"rewarded 0.5 s after the close", RewardOutcome::Late, 0.5, 1.5, "success"},
        {"rewarded 2 s after the close", RewardOutcome::Late, 2, 1.5, "cancel"},
        {"no verdict at all", RewardOutcome::NotEarned, 0, 1.5, "cancel"},
        {"closed early: cancelled by the plug-in", RewardOutcome::Earned, 0, 0.5, "cancel"},
    };
    Start(Quick());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestAdsSettings s = Quick();
        s.reward = c.reward;
        s.rewardDelay = c.rewardDelay;
        s.autoClose = c.autoClose;
        TestAdsNetwork::ResetSettings(s);
        // The row's settings are in place before the wait, and the previous video has been used
        // up, so each row shows a freshly loaded one.
        FramesUntil([&] { return service->IsVideoAvailable("x3"); });
        outcomes.clear();
        service->ShowVideo("x3");
        EXPECT_TRUE(service->IsVideoShowed());
        FramesUntil([&] { return !outcomes.empty(); });
        // Stray verdicts and failures after the outcome change nothing.
        TestAdsNetwork::Deliver("OnVideoCancelled", {});
        TestAdsNetwork::Deliver("OnVideoRewarded", {}, 0.3);
        TestAdsNetwork::Deliver("OnVideoFailed", {}, 0.4);
        // Long enough to cover the stray messages and, in the 2 s row, the real reward that
        // arrives after the cancel. None of them may add a second outcome.
        rt.RunFor(3);
        EXPECT_EQ(outcomes, std::vector<std::string>{c.expected});
        EXPECT_FALSE(service->IsVideoShowed());
    }
}

TEST_F(HuaweiFixture, AVideoShowWithNothingLoadedFailsBeforeItReturns) {
    TestAdsSettings s = Quick();
    s.fillRate = 0;
    Start(s);
    service->ShowVideo("x3");
    // No frame has run since ShowVideo, so the failure was raised inside the call. The event
    // carries the configured ad unit, not the placement "x3" that was asked for.
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail:hw-video"});
    // A failure the plug-in reports for a show that started ends it once.
    TestAdsNetwork::ResetSettings(Quick());
    FramesUntil([&] { return service->IsVideoAvailable("x3"); }, 10);
    outcomes.clear();
    // The failing settings come only after a video has loaded; otherwise the show would end in the
    // nothing-loaded case above.
    TestAdsSettings failing = Quick();
    failing.showFailRate = 1;
    TestAdsNetwork::ResetSettings(failing);
    service->ShowVideo("x3");
    // A second failure message for the same show, which must not raise the event again.
    TestAdsNetwork::Deliver("OnVideoFailed", {}, 0.2);
    rt.RunFor(2);
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail:hw-video"});
}

TEST_F(HuaweiFixture, WithoutAutomaticCachingAnInterstitialIsReloadedOnlyWhenAskedFor) {
    TestAdsSettings s = Quick();
    s.fillRate = 0;
    Start(s, /*autoCaching=*/false);
    int failed = 0, ended = 0;
    service->InterstitialCachedFailEvent.Add([&] { ++failed; });
    service->EndOfAdEvent.Add([&] { ++ended; });
    auto loads = [] { return CallTimes("loadInterstitial").size(); };
    // Ten seconds would hold several retries at the doubling waits the videos use, so a single
    // failure shows that none was scheduled.
    rt.RunFor(10);
    EXPECT_EQ(failed, 1);  // the first load, scheduled at start-up, and no retry
    EXPECT_EQ(loads(), 1u);
    service->StartCachingInterstitial();
    rt.RunFor(10);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(loads(), 2u);

    TestAdsSettings closing = Quick();
    closing.interstitialCloseAfter = 0.1;
    closing.autoClose = 0.2;
    TestAdsNetwork::ResetSettings(closing);
    service->ShowAdWithLocation("level_end");  // nothing loaded: only a load
    service->ShowAdWithLocation("level_end");  // ... and not a second one while it loads
    // Counted without a frame in between: the first call starts the load at once, and the second
    // finds it in progress.
    EXPECT_EQ(loads(), 2u + 1u);
    FramesUntil([&] { return service->IsInterstitialReady("level_end"); }, 5);
    service->ShowAdWithLocation("level_end");
    rt.RunFor(5);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(loads(), 3u);  // the closed one is not replaced by itself
    service->StartCachingInterstitial();
    // The explicit request loads straight away, without the half-second wait used at start-up.
    EXPECT_EQ(loads(), 4u);
}

TEST_F(HuaweiFixture, TheBannerShowsWhenLoadedUnlessTheGameHidItMeanwhile) {
    Start(Quick());
    std::vector<std::string> seen;
    service->BannerShowEvent.Add([&] { seen.push_back("show"); });
    service->BannerHideEvent.Add([&] { seen.push_back("hide"); });
    service->ShowBanner();
    FramesUntil([&] { return TestAdsNetwork::IsBannerVisible(); }, 5);
    EXPECT_EQ(seen, std::vector<std::string>{"show"});
    service->HideBanner();
    rt.Frame();
    EXPECT_FALSE(TestAdsNetwork::IsBannerVisible());

    // A fresh load hidden before it arrives stays hidden.
    Start(Quick());
    seen.clear();
    // Handlers belong to a service instance, so the new one needs its own.
    service->BannerShowEvent.Add([&] { seen.push_back("show"); });
    // The network outlives the service and still holds the banner loaded above. Without this,
    // ShowBanner could show that one at once and there would be no load to hide.
    TestAdsNetwork::DestroyBanner("hw-banner");
    service->ShowBanner();
    service->HideBanner();
    // Two seconds is far more than the 0.1 s load, so the banner has arrived and been held back.
    rt.RunFor(2);
    EXPECT_FALSE(TestAdsNetwork::IsBannerVisible());
    EXPECT_TRUE(seen.empty());
    service->ShowBanner();  // loaded by now: shown at once
    rt.Frame();
    EXPECT_TRUE(TestAdsNetwork::IsBannerVisible());
    EXPECT_EQ(seen, std::vector<std::string>{"show"});
}

TEST_F(HuaweiFixture, TheReceiverAndTheServiceForgetEachOther) {
    Start(Quick());
    auto* receiver = engine::GameObject::Find(HuaweiAdsPlugin::receiverObjectName)->GetComponent<HuaweiAdsComponent>();
    FramesUntil([&] { return service->IsVideoAvailable("x3"); }, 5);
    // Destroying the service must clear the receiver's pointer, because the receiver object lives
    // on in the scene and can still get messages from the plug-in.
    service.reset();
    EXPECT_EQ(receiver->Service, nullptr);
    TestAdsNetwork::Deliver("OnVideoRewarded", {});
    TestAdsNetwork::Deliver("OnVideoLoadFailed", {});
    rt.RunFor(2);  // delivered to a receiver without a service, and its pending loads do nothing
    EXPECT_TRUE(outcomes.empty());

    Start(Quick());
    auto* object = engine::GameObject::Find(HuaweiAdsPlugin::receiverObjectName);
    // Whichever receiver the second start uses, it must be tied to the new service.
    EXPECT_EQ(object->GetComponent<HuaweiAdsComponent>()->Service, service.get());
    // Now the other way round: the scene object dies first, and the service must drop its pointer
    // to it. The calls below have no expected result; the test passes if they and the following
    // frames run without touching the destroyed receiver.
    engine::GameObject::DestroyImmediate(object);
    EXPECT_EQ(service->receiver(), nullptr);
    service->ShowBanner();
    service->ShowVideo("x3");
    rt.RunFor(2);
}

}  // namespace
