// The four ad units over the web-view stand-ins and the video player: show, click, hide and
// destroy paths, the reports the native side sends, the disposed-ad error, and the embedded
// square's loop and next rules.

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/storage/Settings.h"
#include "engine/video/VideoPlayer.h"
#include "sdk/crosspromo/EmbeddedSquare.h"
#include "sdk/outside/crosspromo/WebViewAds.h"
#include "tests/sdk/crosspromo/CrossPromoFixture.h"

namespace cptest {
namespace {

namespace webview = Outside::CrossPromotion;

// Points into the source tree, so the tests read real creative files from there and no copy is
// needed beside the binary.
const std::string kCreatives = CRASHCAR_SOURCE_DIR "/content/remote/crosspromo/";

// Impression and click targets that record what they were given; clicks complete when the
// test says (or at once).
struct Recorder {
    std::vector<std::string> impressions, clicks;
    bool holdClicks = false;
    std::vector<Lumenor::Utility::TaskCompletionSource<bool>> heldClicks;
};
// Completes at once, so an impression is recorded by the time the call returns. The Recorder is
// held by reference, which stays good when a test empties the fixture's recorder by assigning to
// it.
class RecordingImpression : public IImpressionTarget {
public:
    explicit RecordingImpression(Recorder& r) : r_(r) {}
    std::int32_t Priority() const override { return 0; }
    void Initialize() override {}
    void Deinitialize() override {}
    Lumenor::Utility::Task<bool> ExecuteImpression(AdUnit, DisplayedAdInfo info) override {
        r_.impressions.push_back(info.promotedAppId);
        return Lumenor::Utility::Task<bool>::FromResult(true);
    }

private:
    Recorder& r_;
};
class RecordingClick : public IClickTarget {
public:
    explicit RecordingClick(Recorder& r) : r_(r) {}
    std::int32_t Priority() const override { return 0; }
    void Initialize() override {}
    void Deinitialize() override {}
    Lumenor::Utility::Task<bool> ExecuteClick(AdUnit, DisplayedAdInfo info) override {
        r_.clicks.push_back(info.promotedAppId);
        // While holdClicks is set, each click gets a source of its own and its task stays open
        // until the test sets a result. That keeps a click in progress for as long as a test
        // needs.
        if (!r_.holdClicks) return Lumenor::Utility::Task<bool>::FromResult(true);
        r_.heldClicks.emplace_back();
        return r_.heldClicks.back().GetTask();
    }

private:
    Recorder& r_;
};

// The usual path is Start, then Waterfall, then GetAd from the service, then Events before Show,
// with Frames after each action so that the web view's reports can arrive.
class AdUnitsTest : public CrossPromoFixture {
protected:
    void Start(const std::string& node = "{}") {
        StartService(node);
        // The targets are handed to the service that StartService creates, so the order of these
        // two calls matters.
        service->SetTargets({std::make_shared<RecordingImpression>(recorder)},
                            {std::make_shared<RecordingClick>(recorder)});
    }
    // A waterfall of `apps` for `unit` whose creatives are the sample's files `file`.
    void Waterfall(AdUnit unit, const std::vector<std::string>& apps, const std::string& file) {
        std::vector<WaterfallEntry> entries;
        for (const auto& id : apps) entries.push_back(Entry(id));
        Controller(unit).SetWaterfallsData(entries);
        // Finishing one download can start another that was waiting, so this runs until nothing is
        // pending and does not walk a fixed list.
        while (!downloads.pending.empty()) {
            // A copy, because completing the download takes its entry off the pending list.
            const std::string url = downloads.pending.front().url;
            downloads.CompleteWith(url, url.ends_with(".host") ? kCreatives + "host.html" : kCreatives + file);
        }
    }
    void Frames(int n = 2) {
        for (int i = 0; i < n; ++i) runtime->Frame();
    }
    // Counts of the ad's events, in the order raised.
    std::string Events(IAd& ad) {
        // The letters are added to the fixture's string as events come, so tests read the member
        // and not the value returned here, which is the string as it stands at the call.
        // Subscribing twice to one ad would double its letters, and subscribing after Show could
        // miss the S.
        ad.Shown.Add([this] { events += "S"; });
        ad.Hidden.Add([this] { events += "H"; });
        ad.ShowFailed.Add([this] { events += "F"; });
        ad.Clicked.Add([this] { events += "C"; });
        return events;
    }
    Recorder recorder;
    std::string events;
};

constexpr const char* kDisposed = "This ad is disposed and should no longer be used. Request new ad through the service.";

TEST_F(AdUnitsTest, AnInterstitialShowsIsImpressedOnceIsClickedAndHidesForGood) {
    logtest::EngineLogCapture log;
    Start();
    Waterfall(AdUnit::Interstitial, {"A"}, "tower_stack.png");
    auto ad = service->GetAd<Interstitial>();
    ASSERT_NE(ad, nullptr);
    Events(*ad);
    ad->Show();
    Frames();
    EXPECT_TRUE(webview::WebViewUser::FullscreenShowing());
    EXPECT_EQ(events, "S");
    // A repeated report raises Shown a second time but does not count as another impression, so A
    // is recorded once.
    InterstitialController::HandleAdEvent(ad->Identifier(), "shown", "true");  // reported again
    EXPECT_EQ(recorder.impressions, std::vector<std::string>{"A"});
    webview::WebViewUser::Click();
    Frames();
    EXPECT_EQ(recorder.clicks, std::vector<std::string>{"A"});
    webview::WebViewUser::Close();
    Frames();
    // One S comes from Show and one from the repeated report, then C from the click and H from the
    // close.
    EXPECT_EQ(events, "SSCH");
    EXPECT_TRUE(ad->IsDestroyed());
    EXPECT_EQ(InterstitialController::Controller()->ActiveAds(), 0u);
    // The test's own pointer keeps the object alive although the controller has let go of it. Both
    // late calls end in a log line, without an exception and without a fullscreen view.
    ad->Show();
    InterstitialController::HandleAdEvent(ad->Identifier(), "hidden", "");
    const auto lines = log.Take();
    EXPECT_EQ(Count(lines, kDisposed), 1u);
    EXPECT_EQ(Count(lines, "Received a 'hidden' event for interstitial which is no longer available."), 1u);
    EXPECT_EQ(Count(lines, "[CP] Managed - OnAdShown `" + ad->Identifier() + "`"), 1u);
    EXPECT_FALSE(webview::WebViewUser::FullscreenShowing());
}

TEST_F(AdUnitsTest, AnInterstitialWhoseCreativeCannotBeReadFailsToShow) {
    Start();
    // The download itself succeeds but hands over a path with no file behind it. The ad therefore
    // counts as ready and is given out, and the failure shows up at Show, with F and no
    // impression.
    Waterfall(AdUnit::Interstitial, {"A"}, "missing.png");
    auto ad = service->GetAd<Interstitial>();
    ASSERT_NE(ad, nullptr);
    Events(*ad);
    ad->Show();
    Frames();
    EXPECT_EQ(events, "F");
    EXPECT_TRUE(recorder.impressions.empty());
}

TEST_F(AdUnitsTest, ARewardedAdGrantsByTheHiddenReport) {
    struct Case {
        const char* data;
        bool grant;
    };
    // Capital letters make no difference between "true" and "TRUE", and text that is no boolean
    // counts as no reward.
    for (const Case& c : {Case{"true", true}, Case{"TRUE", true}, Case{"false", false}, Case{"garbage", false}}) {
        SCOPED_TRACE(c.data);
        Start();
        Waterfall(AdUnit::Rewarded, {"A"}, "jelly_jump.png");
        auto ad = service->GetAd<Rewarded>();
        ASSERT_NE(ad, nullptr);
        std::string order;
        // R stands for a granted and r for a refused reward. The result has to be raised before
        // the plain Hidden, so "RH" is right and "HR" would fail.
        ad->HiddenWithResult.Add([&](bool grant) { order += grant ? "R" : "r"; });
        ad->Hidden.Add([&] { order += "H"; });
        // The report is fed in directly without showing the ad, so the outcome depends on its data
        // alone.
        RewardedController::HandleAdEvent(ad->Identifier(), "hidden", c.data);
        EXPECT_EQ(order, c.grant ? "RH" : "rH");
        EXPECT_EQ(ad->GrantReward, c.grant);
        EXPECT_EQ(RewardedController::Controller()->ActiveAds(), 0u);
        service->Deinitialize();
        service.reset();
        downloads = {};
    }
}

TEST_F(AdUnitsTest, TheRewardedViewGrantsOnlyAfterItsCountdown) {
    // Shortens the countdown to half a second, before the service starts. The 60 frames below have
    // to outlast it and the 2 frames must not.
    engine::Settings::SetFloat("outside.crosspromo.rewardedDuration", 0.5f);
    Start();
    Waterfall(AdUnit::Rewarded, {"A", "B"}, "jelly_jump.png");
    // The first round closes early and the second waits. Each asks for an ad of its own, so the
    // loop ends by completing the pending downloads, which gives the next request its creatives.
    for (bool waitOut : {false, true}) {
        SCOPED_TRACE(waitOut);
        auto ad = service->GetAd<Rewarded>();
        ASSERT_NE(ad, nullptr);
        ad->Show();
        Frames(waitOut ? 60 : 2);
        webview::WebViewUser::Close();
        Frames();
        EXPECT_TRUE(ad->IsDestroyed());
        EXPECT_EQ(ad->GrantReward, waitOut);
        while (!downloads.pending.empty()) downloads.CompleteWith(downloads.pending.front().url, kCreatives + "jelly_jump.png");
    }
}

TEST_F(AdUnitsTest, ABannerShownOverAnotherOverridesItAndAnUnloadedOneLeavesTheTable) {
    logtest::EngineLogCapture log;
    // Two banners in advance, so that the creatives of both A and B are loaded before the second
    // one is requested.
    Start(R"({"bannerConfiguration": {"adsDownloadedInAdvance": 2}})");
    Waterfall(AdUnit::Banner, {"A", "B"}, "rally_rush.png");
    auto first = service->GetAd<Banner>();
    ASSERT_NE(first, nullptr);
    first->Show();
    Frames();
    service->ExecuteImpression(AdUnit::Banner, first->CurrentlyDisplayedAdInfo());
    auto second = service->GetAd<Banner>();
    ASSERT_NE(second, nullptr);
    second->Show();
    Frames();
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_FALSE(second->IsDestroyed());
    EXPECT_TRUE(webview::WebViewUser::BannerShowing());
    // The first banner was destroyed when the second replaced it, so this call just logs the
    // disposed error.
    first->Show();
    second->Hide();
    EXPECT_FALSE(webview::WebViewUser::BannerShowing());
    // Hiding does not destroy, so the second banner is still in the table. The overridden first
    // one also still counts although it is destroyed, which makes two. Destroying the second takes
    // one entry out.
    EXPECT_EQ(BannerController::Controller()->ActiveAds(), 2u);
    second->Destroy();
    Frames();
    EXPECT_EQ(BannerController::Controller()->ActiveAds(), 1u);
    const auto lines = log.Take();
    EXPECT_EQ(Count(lines, "[CP] You've shown another banner w/o properly destroying previous banner."), 1u);
    EXPECT_EQ(Count(lines, kDisposed), 1u);
    EXPECT_EQ(BannerController::SupportedBannerSize().x, 320);
}

TEST_F(AdUnitsTest, ReportsWithoutAControllerOrOfUnknownKindAreLoggedAndIgnored) {
    logtest::EngineLogCapture log;
    // These handlers are static, so a report can arrive while no service runs. Each unit logs that
    // its controller is not set and returns.
    BannerController::HandleAdEvent("x", "shown", "true");
    InterstitialController::HandleAdEvent("x", "shown", "true");
    RewardedController::HandleAdEvent("x", "shown", "true");
    Start();
    InterstitialController::HandleAdEvent("id", "wobble", "d");
    // The report's kind is "click" while the message says 'clicked', so a search of the log needs
    // the second word.
    RewardedController::HandleAdEvent("gone", "click", "");
    const auto lines = log.Take();
    EXPECT_EQ(Count(lines, "[CP] Banner event received, but the controller is not set!"), 1u);
    EXPECT_EQ(Count(lines, "[CP] Interstitial event received, but the controller is not set!"), 1u);
    EXPECT_EQ(Count(lines, "[CP] Rewarded event received, but the controller is not set!"), 1u);
    EXPECT_EQ(Count(lines, "[CP] Unrecognized ad event wobble for interstitial with id id and data: d"), 1u);
    EXPECT_EQ(Count(lines, "Received a 'clicked' event for rewarded which is no longer available."), 1u);
}

// Adds what an embedded square needs beyond the other units: a host object, a target texture and a
// handler that is told when the square hides.
class EmbeddedSquareTest : public AdUnitsTest {
protected:
    std::shared_ptr<EmbeddedSquare> Square(const std::vector<std::string>& apps, const std::string& node = "{}") {
        Start(node);
        Waterfall(AdUnit::EmbeddedSquare, apps, "tower_stack.mp4");
        auto square = service->GetAd<EmbeddedSquare>();
        // A gtest ASSERT can only be used in a function returning void, so this check records the
        // failure and goes on. The pointer may still be null for the caller.
        EXPECT_NE(square, nullptr);
        host = engine::GameObject::Create("SquareHost");
        // Starts at 4 by 4 pixels, so that a larger width later proves that video frames have been
        // written to it.
        texture = std::make_shared<engine::Texture2D>(4, 4);
        return square;
    }
    void ShowSquare(EmbeddedSquare& square) {
        // Subscribes first, because Show can raise Shown before it returns.
        Events(square);
        square.Show(texture, host, [this](EmbeddedSquare&) { hides += 1; });
    }
    // Runs frames until the player reaches its end `times` times (bounded).
    bool PlayThrough(EmbeddedSquare& square, int times) {
        int ends = 0;
        auto* player = square.Player();
        if (!player) return false;
        player->loopPointReached.Add([&](engine::VideoPlayer*) { ++ends; });
        // Destruction ends the wait as well, since a hidden square has no further ends to report.
        // A case that hides after its first end thus returns true though two were asked for.
        return PumpUntil([&] { return ends >= times || square.IsDestroyed(); }, 30);
    }
    engine::GameObject* host = nullptr;
    std::shared_ptr<engine::Texture2D> texture;
    int hides = 0;
};

TEST_F(EmbeddedSquareTest, ShowNeedsItsThreeArgumentsAndThePlainShowIsNotSupported) {
    logtest::EngineLogCapture log;
    auto square = Square({"A"});
    // Each of these three calls leaves out one argument. The fault is logged under the parameter's
    // name and not thrown, and no player is created.
    square->Show(texture, host, nullptr);
    square->Show(texture, nullptr, [](EmbeddedSquare&) {});
    square->Show(nullptr, host, [](EmbeddedSquare&) {});
    // Goes through the IAd interface to reach the Show without arguments, which this unit cannot
    // serve because it needs a texture and a host.
    static_cast<IAd&>(*square).Show();
    const auto lines = log.Take();
    EXPECT_EQ(Count(lines, "(Parameter 'hideElementDisplayingAdHandler')"), 1u);
    EXPECT_EQ(Count(lines, "(Parameter 'host')"), 1u);
    EXPECT_EQ(Count(lines, "(Parameter 'targetTexture')"), 1u);
    EXPECT_EQ(Count(lines, "is not supported for EmbeddedSquare"), 1u);
    EXPECT_EQ(square->Player(), nullptr);
}

TEST_F(EmbeddedSquareTest, AShowFromAnotherThreadHappensOnTheMainThread) {
    auto square = Square({"A"});
    // The thread is joined before the checks, so the missing player shows that the call was
    // queued, not merely slow. InvokeAwaitingCallbacks then runs it on this thread.
    std::thread([&] { ShowSquare(*square); }).join();
    EXPECT_EQ(square->Player(), nullptr);
    Lumenor::Utility::ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_NE(square->Player(), nullptr);
    EXPECT_EQ(events, "S");
}

TEST_F(EmbeddedSquareTest, TheEndOfAVideoLoopsHidesOrPlaysTheNextByItsSettings) {
    struct Case {
        const char* name;
        bool autoNext, loop;
        std::vector<std::string> apps;
        bool installedMeanwhile;  // the promoted app gets installed while the video plays
        bool hiddenAfter;
        std::size_t impressions;  // at least, in automatic mode
    };
    // The loop flag counts in manual mode alone. In the last case it is true, but once A is
    // installed automatic mode finds nothing to play next, so the square hides.
    const Case cases[] = {
        {"manual mode loops", false, true, {"A"}, false, false, 1},
        {"manual mode without loop hides", false, false, {"A"}, false, true, 1},
        {"automatic mode plays the next creative", true, true, {"A", "B"}, false, false, 2},
        {"automatic mode without another creative to show hides", true, true, {"A"}, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        events.clear();
        hides = 0;
        // Two in advance, so that B's video is already there when A ends.
        auto square = Square(c.apps, R"({"embeddedSquareConfiguration": {"adsDownloadedInAdvance": 2}})");
        ASSERT_NE(square, nullptr);
        square->AutoDisplayNextCreation = c.autoNext;
        square->LoopCreationInManualMode = c.loop;
        ShowSquare(*square);
        ASSERT_NE(square->Player(), nullptr);
        // In automatic mode the player must not loop by itself, whatever the flag says, because
        // the end of the video is the moment to go on to the next creative.
        EXPECT_EQ(square->Player()->isLooping, !c.autoNext && c.loop);
        // Done after the show, so A was still allowed when it was picked and is filtered out only
        // when the next creative is looked for.
        if (c.installedMeanwhile) filter->installed.push_back("A");
        EXPECT_TRUE(PlayThrough(*square, 2));
        EXPECT_EQ(square->IsDestroyed(), c.hiddenAfter);
        EXPECT_EQ(hides, c.hiddenAfter ? 1 : 0);
        if (c.autoNext) {
            // Automatic mode keeps going while frames run, so there may be more impressions than
            // the case names. Manual mode must give exactly one, since a repeat of the same video
            // is not a new impression.
            EXPECT_GE(recorder.impressions.size(), c.impressions);
        } else {
            EXPECT_EQ(recorder.impressions.size(), c.impressions);
        }
        if (!c.hiddenAfter) {
            EXPECT_TRUE(square->Player()->isPlaying());
            EXPECT_GT(texture->width(), 4);  // frames arrived
        }
        if (c.autoNext && !c.hiddenAfter) {
            EXPECT_NE(square->CurrentlyDisplayedAdInfo().promotedAppId, "");
        }
        service->Deinitialize();
        service.reset();
        downloads = {};
    }
}

TEST_F(EmbeddedSquareTest, ASecondClickWhileTheFirstIsProcessedDoesNothing) {
    auto square = Square({"A"}, R"({"embeddedSquareConfiguration": {"behaviourOnClick": 0}})");
    ShowSquare(*square);
    // From here on clicks stay open, so the second Click below meets one that is still in
    // progress.
    recorder.holdClicks = true;
    square->Click();
    square->Click();
    EXPECT_EQ(recorder.clicks.size(), 1u);
    EXPECT_TRUE(square->ClickInProgress());
    // The flag is checked right after this, so the end of the click must be handled within the
    // call and not on a later frame.
    recorder.heldClicks.front().TrySetResult(true);
    EXPECT_FALSE(square->ClickInProgress());
    square->Click();
    EXPECT_EQ(recorder.clicks.size(), 2u);
    // Three calls to Click give two C letters, because the middle one was ignored. The last click
    // is still held open, so Clicked is raised without waiting for the target to finish.
    EXPECT_EQ(events, "SCC");
    EXPECT_FALSE(square->IsDestroyed());  // DoNothing
}

TEST_F(EmbeddedSquareTest, AClickHidesWhenConfiguredAndTheHiddenSquareIsDisposed) {
    logtest::EngineLogCapture log;
    // The value 2 makes a click hide the square, where 0 in the test above leaves it showing.
    auto square = Square({"A"}, R"({"embeddedSquareConfiguration": {"behaviourOnClick": 2}})");
    ShowSquare(*square);
    square->Click();
    EXPECT_EQ(events, "SCH");
    EXPECT_EQ(hides, 1);
    // The player goes away with the square, so a pointer taken earlier must not be used after the
    // hide.
    EXPECT_EQ(square->Player(), nullptr);
    square->Next();
    square->Click();
    // Both calls log the disposed error, but together they add a single F, and the late Click
    // raises no Clicked.
    EXPECT_EQ(events, "SCHF");
    EXPECT_EQ(Count(log.Take(), kDisposed), 2u);
}

TEST_F(EmbeddedSquareTest, ManualImpressionsOnlyWhenAutomaticOnesAreOff) {
    auto square = Square({"A"});
    // Has to be set before the show, because showing the square is what would execute the
    // automatic impression.
    square->AutoExecuteImpression = false;
    ShowSquare(*square);
    EXPECT_TRUE(recorder.impressions.empty());
    square->Impress();
    EXPECT_EQ(recorder.impressions.size(), 1u);
}

}  // namespace
}  // namespace cptest
