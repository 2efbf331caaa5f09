// The second mediation provider over the test-ads network playing its SDK: start-up and the
// segment, the reward decision against faulty callbacks, placement caps, failures that are
// reported and not retried, the banner, and where impressions go.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/net/DeliveryQueue.h"
#include "engine/storage/Settings.h"
#include "sdk/ads/ironsource/IronSourceProvider.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "sdk/outside/testads/IronSourcePlugin.h"
#include "sdk/outside/testads/TestAdsNetwork.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/ads/AdsTestSupport.h"

using namespace Quarrow::HyperCasual;
using Quarrow::TestAds::IronSourcePlugin;
using Quarrow::TestAds::RewardOutcome;
using Quarrow::TestAds::TestAdsNetwork;
using Quarrow::TestAds::TestAdsSettings;

namespace {

// Drives the IronSource provider against a simulated ad network and checks the events it raises
// and the counts it stores. Start binds the fake services, applies the network settings,
// subscribes to the outcomes and only then initializes the provider. Tests then change the network
// through ResetSettings and run frames until a condition holds. The outcomes list is shared by the
// listeners and the tests, which clear it before a further show so that what follows belongs to
// that show.
struct IronSourceFixture : ::testing::Test {
    ads_test::FakeServices services;
    engine::Runtime rt;
    IronSourceProvider* provider = nullptr;
    std::vector<std::string> outcomes;  // "success", "cancel", "fail:placement"
    int videoCached = 0;

    void Start(TestAdsSettings settings, bool consent = true, bool autoCaching = true) {
        // The fixture starts no server at this address. It serves as a recognisable base for the
        // URL that the impression test reads from the queue.
        services.local["impression_server_url"] = "http://127.0.0.1:9";
        services.Bind();
        TestAdsNetwork::ResetSettings(settings);
        provider = engine::GameObject::Create("IronSourceProvider")->AddComponent<IronSourceProvider>();
        provider->VideoSuccessEvent.Add([this] { outcomes.push_back("success"); });
        provider->VideoCaneceledEvent.Add([this] { outcomes.push_back("cancel"); });
        provider->VideoFailEvent.Add([this](std::string p) { outcomes.push_back("fail:" + p); });
        provider->VideoCachedSuccessfulEvent.Add([this] { ++videoCached; });
        // Consent and the listeners are in place before Initialize, so start-up already sees the
        // right consent and no outcome event can be missed.
        provider->SetConsent(consent);
        provider->Initialize({"app-key"}, autoCaching);
    }
    void FramesUntil(const std::function<bool()>& done, double maxSeconds = 30) {
        ads_test::FramesUntil(rt, done, maxSeconds);
    }
    static TestAdsSettings Quick() { return ads_test::QuickNetwork(); }
};

TEST_F(IronSourceFixture, StartsWithTheAppKeyConsentAndSegmentAndTheSdkLoadsVideosByItself) {
    // Ten shown and three cancelled videos give the 30 percent expected in the segment. The values
    // must be stored before Start, because the segment is read right after it without running a
    // frame.
    engine::Settings::SetInt("kavlo_showed_video", 10);
    engine::Settings::SetInt("kavlo_canceled_video", 3);
    // The space, the underscore and the hyphen are dropped on the way into the segment, which
    // leaves facebookads1.
    engine::Settings::SetString("KAVLO_ad_source", "face book_ads-1");
    services.remote = {{"ironsource_segment_custom_property_name", "tier"},
                       {"ironsource_segment_custom_property_value", "gold"}};
    Start(Quick(), true);
    EXPECT_EQ(IronSourcePlugin::appKey(), "app-key");
    EXPECT_TRUE(IronSourcePlugin::clientSideCallbacks());
    EXPECT_TRUE(IronSourcePlugin::consent());
    // This flag is the opposite of consent: false while consent is given, and true after
    // ChangeConsent(false) below, without a new Initialize.
    EXPECT_EQ(IronSourcePlugin::metaData().at("do_not_sell"), "false");
    ASSERT_TRUE(provider->impressionTracker);
    EXPECT_EQ(provider->impressionTracker->gameObject()->name(), "AdImpressionTracker");

    const auto& segment = IronSourcePlugin::segment();
    EXPECT_EQ(segment.at("CancelPercent"), "30");
    EXPECT_EQ(segment.at("KavloVersion"), "1dot25dot4");
    EXPECT_EQ(segment.at("AdSource"), "facebookads1");
    EXPECT_EQ(segment.at("FbInstalled"), "FALSE");
    EXPECT_EQ(segment.at("tier"), "gold");
    // stoll throws when the value does not start with a number, so this checks the format as well
    // as the sign.
    EXPECT_GT(std::stoll(segment.at("RAMMemory")), 0);

    // Nobody asked for a video: the SDK loads one and says so; the interstitial is cached.
    FramesUntil([&] { return videoCached > 0 && provider->IsInterstitialReady("level_end"); }, 5);
    EXPECT_EQ(videoCached, 1);
    EXPECT_TRUE(provider->IsVideoAvailable("x3"));
    EXPECT_TRUE(provider->IsInterstitialReady("level_end"));

    provider->ChangeConsent(false);
    EXPECT_FALSE(IronSourcePlugin::consent());
    EXPECT_EQ(IronSourcePlugin::metaData().at("do_not_sell"), "true");
}

TEST_F(IronSourceFixture, TheCancelRateFollowsTheShownAndCancelledVideos) {
    // The rate is cancelled / shown * 100, held between 0 and 100. With nothing shown it is 0 even
    // after 2 cancels, which avoids a division by zero, and 5 cancels in 3 shows give 100 instead
    // of about 167.
    const struct {
        int shown, cancelled;
        float percent;
    } table[] = {{0, 0, 0}, {10, 3, 30}, {4, 0, 0}, {0, 2, 0}, {3, 5, 100}, {3, 1, 100.f / 3}};
    for (auto row : table) {
        engine::Settings::SetInt("kavlo_showed_video", row.shown);
        engine::Settings::SetInt("kavlo_canceled_video", row.cancelled);
        EXPECT_FLOAT_EQ(IronSourceProvider::GetVideoCancelPercent(), row.percent) << row.shown << "/" << row.cancelled;
    }
    // The table left 3 shown and 1 cancelled in the settings; the live part has to count from
    // zero.
    engine::Settings::DeleteAll();
    // Four videos, the second closed before its end: the stored counts and the next segment.
    TestAdsSettings s = Quick();
    Start(s);
    for (int i = 0; i < 4; ++i) {
        // Closing after 0.3 s ends the second video too early for its reward, while 1.5 s is long
        // enough for the others.
        s.autoClose = i == 1 ? 0.3 : 1.5;
        TestAdsNetwork::ResetSettings(s);
        FramesUntil([&] { return provider->IsVideoAvailable("x3"); }, 10);
        outcomes.clear();
        provider->ShowVideo("x3");
        FramesUntil([&] { return !outcomes.empty(); }, 10);
        EXPECT_EQ(outcomes, std::vector<std::string>{i == 1 ? "cancel" : "success"}) << i;
    }
    // A cancelled video still counts as shown, so the rate is 1 of 4, or 25 percent.
    EXPECT_EQ(engine::Settings::GetInt("kavlo_showed_video"), 4);
    EXPECT_EQ(engine::Settings::GetInt("kavlo_canceled_video"), 1);
    EXPECT_EQ(IronSourceProvider::SegmentProperties().at("CancelPercent"), "25");
}

TEST_F(IronSourceFixture, TheRewardIsDecidedOneSecondAfterTheCloseWhateverTheSdkReports) {
    struct Case {
        const char* name;
        RewardOutcome reward;
        double rewardDelay;
        double autoClose;
        bool doubleClose;
        const char* expected;
    };
    // The limit lies one second after the close: a late reward at 0.5 s still pays, and one at 2 s
    // finds the show already judged as cancelled. In the last case the network would grant the
    // reward, but the video closes after 0.5 s, before it is earned.
    const Case cases[] = {
        {"reward before the close", RewardOutcome::Earned, 0, 1.5, false, "success"},
        {"reward reported twice pays once", RewardOutcome::Twice, 0, 1.5, false, "success"},
        {"close reported twice judges once", RewardOutcome::Earned, 0, 1.5, true, "success"},
        {"reward right after the close", RewardOutcome::AfterClose, 0, 1.5, false, "success"},
        {"reward 0.5 s after the close", RewardOutcome::Late, 0.5, 1.5, false, "success"},
        {"reward 2 s after the close", RewardOutcome::Late, 2, 1.5, false, "cancel"},
        {"no reward", RewardOutcome::NotEarned, 0, 1.5, true, "cancel"},
        {"closed before the countdown ends", RewardOutcome::Earned, 0, 0.5, false, "cancel"},
    };
    // One provider serves all the cases, so state left over from one show would spoil the next
    // one.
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
        // The stored counter keeps growing from case to case, so the test remembers its value and
        // expects one more only for a cancel.
        const int canceled = engine::Settings::GetInt("kavlo_canceled_video");
        provider->ShowVideo("x3");
        EXPECT_TRUE(provider->IsVideoShowed());
        FramesUntil([&] { return !provider->IsVideoShowed(); }, 5);
        // The extra close is sent once the provider has already left the showing state. It must
        // neither restart the wait nor produce a second outcome.
        if (c.doubleClose) TestAdsNetwork::Deliver("EmitRewardedVideoClosed", {{"adUnitId", "app-key/rewarded"}}, 0.2);
        FramesUntil([&] { return !outcomes.empty(); });
        rt.RunFor(3);  // anything late arrives and changes nothing
        EXPECT_EQ(outcomes, std::vector<std::string>{c.expected});
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses. The resulting bool adds 0 or 1.
        EXPECT_EQ(engine::Settings::GetInt("kavlo_canceled_video"), canceled + (c.expected == std::string("cancel")));
    }
    // A reward without a show belongs to nothing.
    outcomes.clear();
    TestAdsNetwork::Deliver("EmitRewardedVideoRewarded", {{"placement", "x3"}});
    rt.RunFor(2);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(IronSourceFixture, FailuresAreReportedAndTheShowCountTakesBackAVideoThatDidNotPlay) {
    TestAdsSettings s = Quick();
    s.showFailRate = 1;
    Start(s);
    FramesUntil([&] { return provider->IsVideoAvailable("x3"); });
    provider->ShowVideo("x3");
    FramesUntil([&] { return !outcomes.empty(); });
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail:x3"});
    // The show was requested but nothing played, so the count is back at 0. Otherwise failed shows
    // would push down the cancel rate.
    EXPECT_EQ(engine::Settings::GetInt("kavlo_showed_video"), 0);
    EXPECT_FALSE(provider->IsVideoShowed());

    // Nothing available: the failure comes at the end of the frame, not before ShowVideo returns.
    s.showFailRate = 0;
    s.fillRate = 0;
    TestAdsNetwork::ResetSettings(s);
    // The video loaded earlier must be gone first, or ShowVideo would find something to play.
    FramesUntil([&] { return !provider->IsVideoAvailable("x3"); }, 10);
    outcomes.clear();
    // The new placement name proves that the failure belongs to this request and not to the x3
    // show before it. A caller can rely on its listener not running inside ShowVideo.
    provider->ShowVideo("x4");
    EXPECT_TRUE(outcomes.empty());
    rt.Frame();
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail:x4"});
}

TEST_F(IronSourceFixture, ACappedPlacementHasNoAdAndStartsNoLoad) {
    TestAdsSettings s = Quick();
    s.cappedPlacements = {"capped"};
    Start(s);
    FramesUntil([&] { return provider->IsInterstitialReady("open") && provider->IsVideoAvailable("open"); }, 5);
    ASSERT_TRUE(provider->IsInterstitialReady("open"));
    // The number is taken once both ads are loaded, so a later rise could come only from the two
    // queries for the capped placement.
    const int requests = TestAdsNetwork::RequestCount();
    EXPECT_FALSE(provider->IsInterstitialReady("capped"));
    EXPECT_FALSE(provider->IsVideoAvailable("capped"));
    EXPECT_EQ(TestAdsNetwork::RequestCount(), requests);
    EXPECT_TRUE(provider->IsVideoAvailable("open"));
}

TEST_F(IronSourceFixture, AFailedInterstitialLoadIsReportedButNotRetried) {
    TestAdsSettings s = Quick();
    s.fillRate = 0;
    Start(s);
    // The listeners are added after Start and still count the start-up load, so its request and
    // its failure come in later frames and not inside Initialize.
    int failed = 0, requested = 0;
    provider->InterstitialCachedFailEvent.Add([&] { ++failed; });
    provider->GetInterstitialRequestEvent.Add([&] { ++requested; });
    rt.RunFor(10);
    EXPECT_EQ(failed, 1);  // the start-up load, and no retry
    EXPECT_EQ(requested, 1);
    // The readiness query has a side effect: when nothing is loaded it requests a load. That is
    // how a failed load gets another chance without an automatic retry.
    EXPECT_FALSE(provider->IsInterstitialReady("level_end"));  // asks again
    EXPECT_EQ(requested, 2);
    s.fillRate = 1;
    TestAdsNetwork::ResetSettings(s);
    rt.RunFor(1);  // the pending answer was decided at request time
    EXPECT_EQ(failed, 2);
    // With nothing loaded the call must not mark an ad as showing, since the flag would then have
    // no close to reset it.
    provider->ShowAdWithLocation("level_end");
    EXPECT_FALSE(provider->isAdShow);
    // The condition itself sends the new request, and with the fill rate back at 1 this one
    // succeeds.
    FramesUntil([&] { return provider->IsInterstitialReady("level_end"); }, 5);
    EXPECT_TRUE(provider->IsInterstitialReady("level_end"));
}

TEST_F(IronSourceFixture, AnInterstitialShowsAtItsPlacementAndTheNextOneLoadsAfterTheClose) {
    Start(Quick());
    FramesUntil([&] { return provider->IsInterstitialReady("level_end"); }, 5);
    std::vector<std::string> seen;
    provider->InterstitialDisplayEvent.Add([&](std::string p) { seen.push_back("display:" + p); });
    provider->EndOfAdEvent.Add([&] { seen.push_back("end"); });
    provider->GetInterstitialRequestEvent.Add([&] { seen.push_back("request"); });
    TestAdsSettings s = Quick();
    s.interstitialCloseAfter = 0.2;
    s.autoClose = 0.5;
    TestAdsNetwork::ResetSettings(s);
    provider->ShowAdWithLocation("level_end");
    provider->ShowAdWithLocation("again");  // one on screen: ignored
    FramesUntil([&] { return seen.size() >= 3; }, 5);
    // The request comes after the end, so the next ad is loaded only once the current one has
    // closed. The ignored second show leaves no entry here.
    EXPECT_EQ(seen, (std::vector<std::string>{"display:level_end", "end", "request"}));
    // A close nobody showed changes nothing.
    TestAdsNetwork::Deliver("EmitInterstitialClosed", {});
    rt.RunFor(0.5);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(IronSourceFixture, HidingTheBannerWhileItLoadsHidesItWhenItArrivesAndAFailedLoadIsRetried) {
    TestAdsSettings s = Quick();
    Start(s);
    std::vector<std::string> seen;
    provider->BannerShowEvent.Add([&] { seen.push_back("show"); });
    provider->BannerHideEvent.Add([&] { seen.push_back("hide"); });
    provider->ShowBanner();
    // The hide comes in the same frame as the show, while the load is still under way. The banner
    // is announced on arrival and then hidden at once, hence show followed by hide.
    provider->HideBanner();
    FramesUntil([&] { return !seen.empty() && seen.back() == "hide"; }, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"show", "hide"}));
    EXPECT_FALSE(TestAdsNetwork::IsBannerVisible());
    EXPECT_FALSE(provider->IsBannerShowed());
    seen.clear();
    provider->ShowBanner();
    // No frame runs between the call and this check: the banner is already loaded, so it shows
    // within ShowBanner itself.
    EXPECT_EQ(seen, std::vector<std::string>{"show"});
    EXPECT_TRUE(TestAdsNetwork::IsBannerVisible());
    EXPECT_TRUE(provider->IsBannerShowed());

    // A banner that fails while wanted is asked for again a frame later.
    provider->HideBanner();
    rt.Frame();
    // Clearing the flag makes the provider treat the banner as not loaded, so the next ShowBanner
    // has to request one and can fail.
    provider->isBannerCached = false;
    s.fillRate = 0;
    TestAdsNetwork::ResetSettings(s);
    int notShown = 0;
    provider->BannerIsNotShownEvent.Add([&] { ++notShown; });
    provider->ShowBanner();
    FramesUntil([&] { return notShown == 1; }, 5);
    // The network can fill again, and ShowBanner is not called a second time: the banner must come
    // from the provider's own retry.
    TestAdsNetwork::ResetSettings(Quick());
    FramesUntil([&] { return TestAdsNetwork::IsBannerVisible(); }, 5);
    EXPECT_TRUE(provider->IsBannerShowed());
}

TEST_F(IronSourceFixture, ImpressionsGoToTheirOwnPathUnlessSendingIsSwitchedOff) {
    Start(Quick(), /*consent=*/false);  // held in the queue, so the test can read it
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "switched off" : "sent");
        services.events.clear();
        // The switch is set after Start and still takes effect, so it is looked up after start-up
        // and can change during a run.
        if (disabled) services.remote["KAVLO_DISABLE_SENDING_IMPRESSION_DATA_IS"] = "TRUE";
        FramesUntil([&] { return provider->IsVideoAvailable("x3"); });
        outcomes.clear();
        provider->ShowVideo("x3");
        FramesUntil([&] { return !outcomes.empty(); });
        const auto items = engine::net::DeliveryQueue::Shared().Items(AdImpressionTracker::kChannel);
        // The first round puts one record into the queue, and without consent it stays there. The
        // same number in the second round shows that the switched-off show added nothing.
        ASSERT_EQ(items.size(), 1u);  // the second show adds none
        EXPECT_EQ(items[0].url, "http://127.0.0.1:9/send-data/ironsource/v1");
        const auto record = nlohmann::json::parse(items[0].body);
        EXPECT_EQ(record["ad_mediation"], "IronSource");
        EXPECT_EQ(record["ad_unit"], "rewarded_video");
        int impressionEvents = 0;
        for (auto& e : services.events) impressionEvents += e == "ad_impression";
        // The count is 1 in both rounds: the switch stops the record for the server but not the
        // ad_impression event.
        EXPECT_EQ(impressionEvents, 1);
    }
}

}  // namespace
