// The game-side placement controllers over the real facade: the interstitial rules, rewarded
// availability and outcomes against a provider whose readiness the test sets, the typed remote
// reader, review mode, the counters kept across restarts, and then real test ads once consent
// is granted.

#include <algorithm>

#include "tests/sdk/controllers/ControllersFixture.h"

#include "sdk/ads/BannerMechanism.h"

namespace {

using ControllersTest = ControllersFixture;

// --- remote parameters ---

TEST_F(ControllersTest, RemoteValuesAreDefaultsUntilASuccessfulFetchThenParsedByTheDefaultsType) {
    Start();
    Run(0.2);  // the reader has started
    // Delivered to the bridge, but no fetch has succeeded yet as far as the reader knows.
    FirebaseRemoteConfig::firebaseConfigReady = false;
    // With no successful fetch, the caller's default comes back.
    EXPECT_EQ(RemoteParameters::GetParameter("INTERSTITIAL_AD_TIME_INTERVAL", 40), 40);

    // The prefix names the type a value is meant for, but the tables below also read some under
    // another type, such as "TRUE" as an int.
    const nlohmann::json values = {{"b_upper", "TRUE"},  {"b_lower", "true"},  {"b_mixed", "fAlSe"},
                                   {"b_one", "1"},       {"b_empty", ""},      {"i_plain", "12"},
                                   {"i_negative", "-3"}, {"i_decimal", "1.5"}, {"i_junk", "12abc"},
                                   {"f_plain", "0.25"},  {"f_exp", "1e2"},     {"f_junk", "fast"},
                                   {"t_plain", "hello"}, {"t_empty", ""}};
    Fetch(values);
    ASSERT_TRUE(RemoteParameters::IsRemoteConfigReady());
    struct BoolRow {
        const char* key;
        bool def;
        bool expected;
    };
    // Only "true" and "false" in any case are booleans. "b_empty" and "missing" have the default
    // true, so their result shows that the default was used; "b_one" shows that "1" is not taken
    // as true.
    for (auto row :
         {BoolRow{"b_upper", false, true}, BoolRow{"b_lower", false, true}, BoolRow{"b_mixed", true, false},
          BoolRow{"b_one", false, false}, BoolRow{"b_empty", true, true}, BoolRow{"missing", true, true}})
        EXPECT_EQ(RemoteParameters::GetParameter(row.key, row.def), row.expected) << row.key;
    struct IntRow {
        const char* key;
        int expected;
    };
    // The default is 7, so a 7 in the table means the text was refused. The whole text has to be
    // an integer: "1.5" is not cut to 1, nor "12abc" to 12.
    for (auto row : {IntRow{"i_plain", 12}, IntRow{"i_negative", -3}, IntRow{"i_decimal", 7},
                     IntRow{"i_junk", 7}, IntRow{"b_upper", 7}, IntRow{"missing", 7}})
        EXPECT_EQ(RemoteParameters::GetParameter(row.key, 7), row.expected) << row.key;
    struct FloatRow {
        const char* key;
        float expected;
    };
    // Exponents are accepted and integer text reads as a float, 12 as 12.0. An expected 9.5 is the
    // default.
    for (auto row : {FloatRow{"f_plain", 0.25f}, FloatRow{"f_exp", 100.f}, FloatRow{"i_plain", 12.f},
                     FloatRow{"f_junk", 9.5f}, FloatRow{"missing", 9.5f}})
        EXPECT_FLOAT_EQ(RemoteParameters::GetParameter(row.key, 9.5f), row.expected) << row.key;
    // A bare literal converts to bool more readily than to std::string, so this call also checks
    // that it is read as text. The std::string form is tried further down.
    EXPECT_EQ(RemoteParameters::GetParameter("t_plain", "none"), "hello");
    // An empty remote text counts as no value, so a remote configuration cannot set a string to
    // empty.
    EXPECT_EQ(RemoteParameters::GetParameter("t_empty", "none"), "none");
    EXPECT_EQ(RemoteParameters::GetParameter("missing", std::string("none")), "none");
    // The untyped reader hands out the raw text.
    EXPECT_EQ(RemoteParameters::GetRemoteParameter("i_plain"), "12");
}

TEST_F(ControllersTest, ValuesThatArriveAfterAFailedFirstFetchAreAnnouncedAndRead) {
    Start();
    engine::GameObject::Create("FirebaseRemoteConfig")->AddComponent<FirebaseRemoteConfig>();
    // The failure happens when nobody listens yet. The reader must pick it up when it starts, or
    // those waiting for the announcement would wait for ever.
    FirebaseRemoteConfig::instance->OnFetchFailed();  // before the reader starts
    int announced = 0;
    RemoteParameters::onRemoteConfigFetched.Add([&] { ++announced; });
    Run(0.2);
    // Announced means that the first fetch has ended, not that it brought values: listeners still
    // get the defaults here.
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(RemoteParameters::IsRemoteConfigReady());
    EXPECT_EQ(RemoteParameters::GetParameter("INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", 2), 2);

    // A later success is announced a second time, so listeners must bear being called again. "1.0"
    // is a version this 1.0.0 build has reached, which turns review mode on.
    Fetch({{"INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", "4"}, {"REVIEW_MODE", "1.0"}});
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(RemoteParameters::GetParameter("INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", 2), 4);
    EXPECT_TRUE(SharedController::reviewMode);  // the shared controller heard of it too
}

// --- review mode ---

TEST_F(ControllersTest, VersionComparison) {
    struct Row {
        const char* app;
        const char* remote;
        // Empty when the remote text is not a version, so that callers can tell this from a plain
        // "lower".
        std::optional<bool> expected;
    };
    // Components compare as numbers, 10 above 9. A component that is absent ranks below one that
    // is 0: "1.4.0" has reached "1.4", but "1.4" has not reached "1.4.0". Letters, a sign, an
    // empty component or a fifth component make the remote text no version.
    const Row rows[] = {
        {"1.4.0", "1.4", true},
        {"1.3.9", "1.4", false},
        {"1.4", "1.4", true},
        {"1.4", "1.4.0", false},
        {"1.10.0", "1.9", true},
        {"2.0.0.1", "2.0.0.1", true},
        {"1.0.0", "1.a", std::nullopt},
        {"1.0.0", "1..2", std::nullopt},
        {"1.0.0", "1.2.3.4.5", std::nullopt},
        {"1.0.0", "-1.2", std::nullopt},
        {"1.0.0", ".4", std::nullopt},
        {"1.0.0", "1.", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SharedController::IsVersionAtLeast(r.app, r.remote), r.expected)
            << r.app << " vs " << r.remote;
}

TEST_F(ControllersTest, ReviewModeFollowsTheRemoteVersionAndStaysWhenTheValueIsNoVersion) {
    Start();
    Run(0.2);
    // This build is 1.0.0.
    struct Step {
        const char* remote;
        bool expected;
    };
    // The steps share one run, so their order matters. "1.0" turns the mode on; the empty text and
    // "x.y" are no versions and keep it on; "1.0.1" is above this build and turns it off; "0.9.9"
    // turns it on again.
    for (auto s : {Step{"14", false}, Step{"1.0", true}, Step{"", true}, Step{"1", true}, Step{"x.y", true},
                   Step{"1.0.1", false}, Step{"0.9.9", true}}) {
        Fetch({{"REVIEW_MODE", s.remote}});
        EXPECT_EQ(SharedController::reviewMode, s.expected) << s.remote;
    }
}

TEST_F(ControllersTest, ReviewModeStopsBannersAndInterstitialsButNotRewardedVideos) {
    Start();
    Run(0.2);
    Fetch({{"REVIEW_MODE", "1.0.0"}});
    ASSERT_TRUE(SharedController::reviewMode);
    provider.interstitialReady = provider.videoReady = true;
    // Five plays and 1000 seconds satisfy the other interstitial rules, and ads are ready, so
    // review mode is the one thing left that can refuse.
    engine::Settings::SetInt("Levels_Played", 5);
    SharedController::timeFromLastInterstitial = 1000;
    BannerController::ShowBanner();
    EXPECT_FALSE(BannerController::banerIsActive);
    bool called = false;
    InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [&] { called = true; });
    // A refused request still calls back. Game code that continues from the callback would
    // otherwise hang.
    EXPECT_TRUE(called);
    EXPECT_EQ(Decisions("interstitial").back()["reason"], "review_mode");
    EXPECT_EQ(Decisions("banner").back()["reason"], "review_mode");
    EXPECT_TRUE(RewardedController::IsRewardedAvailable(RewardedVariant::RV_COLLECTX3));
}

// --- interstitials ---

struct InterstitialRow {
    const char* name;
    // Delivered as a successful fetch before the request; an empty object leaves the defaults in
    // force.
    nlohmann::json remote;
    // Written to the "Levels_Played" setting, which the first-show rule reads.
    int playNumber;
    int secondsSinceLast;
    // Value of interstitialCount before the request. The request under test counts too, so 1 here
    // makes it the second.
    int earlierRequests;
    bool ready;
    InterstitialVariant variant;
    const char* reason;  // null: shown
};

TEST_F(ControllersTest, InterstitialRules) {
    using V = InterstitialVariant;
    const nlohmann::json none = nlohmann::json::object();
    // The defaults are a first show at play 2 and an interval of 40 seconds. In the "both" rows
    // time and count must both be reached: with a frequency of 2, 400 seconds do not help the
    // first request, but the second goes through. In the "either" rows one is enough: the second
    // request passes after 0 seconds, while a first one needs 3600. Rows that expect a reason
    // satisfy the other rules as far as possible, so that the reason names the rule meant.
    const InterstitialRow rows[] = {
        {"defaults", none, 2, 40, 0, true, V::I_COLLECT, nullptr},
        {"first play", none, 1, 400, 5, true, V::I_COLLECT, "first_show"},
        {"within 40 s", none, 2, 39, 0, true, V::I_COLLECT, "interval"},
        {"nothing ready", none, 2, 40, 0, false, V::I_COLLECT, "not_ready"},
        {"switched off", {{"INTERSTITIALS_ACTIVE", "False"}}, 9, 400, 5, true, V::I_COLLECT, "disabled"},
        {"placement off",
         {{"interstitials_disabled_i_collect", "TRUE"}},
         9,
         400,
         5,
         true,
         V::I_COLLECT,
         "placement_disabled"},
        {"another placement off",
         {{"interstitials_disabled_i_collect", "TRUE"}},
         9,
         400,
         5,
         true,
         V::I_LEVEL_FAIL,
         nullptr},
        {"first show at 0",
         {{"INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", "0"}},
         0,
         40,
         0,
         true,
         V::I_COLLECT,
         nullptr},
        {"later first show",
         {{"INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", "5"}},
         4,
         400,
         5,
         true,
         V::I_COLLECT,
         "first_show"},
        {"shorter interval",
         {{"INTERSTITIAL_AD_TIME_INTERVAL", "10"}},
         2,
         10,
         0,
         true,
         V::I_COLLECT,
         nullptr},
        {"unparsable interval",
         {{"INTERSTITIAL_AD_TIME_INTERVAL", "soon"}},
         2,
         39,
         0,
         true,
         V::I_COLLECT,
         "interval"},
        {"both: two requests needed",
         {{"INTERSTITIAL_AD_FREQUENCY_INTERVAL", "2"}},
         2,
         400,
         0,
         true,
         V::I_COLLECT,
         "interval"},
        {"both: second request",
         {{"INTERSTITIAL_AD_FREQUENCY_INTERVAL", "2"}},
         2,
         400,
         1,
         true,
         V::I_COLLECT,
         nullptr},
        {"either: first request",
         {{"INTERSTITIAL_AD_INTERVAL_DEPENDENCY", "0"}},
         2,
         0,
         0,
         true,
         V::I_COLLECT,
         "interval"},
        {"either: second request",
         {{"INTERSTITIAL_AD_INTERVAL_DEPENDENCY", "0"}},
         2,
         0,
         1,
         true,
         V::I_COLLECT,
         nullptr},
        {"either: 40 s is not an hour",
         {{"INTERSTITIAL_AD_INTERVAL_DEPENDENCY", "0"}},
         2,
         3599,
         0,
         true,
         V::I_COLLECT,
         "interval"},
        {"either: an hour",
         {{"INTERSTITIAL_AD_INTERVAL_DEPENDENCY", "0"}},
         2,
         3600,
         0,
         true,
         V::I_COLLECT,
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh run for each row; otherwise remote values and an unanswered ad would carry over
        // to the next.
        Start();
        Run(0.2);
        Fetch(row.remote);
        engine::Settings::SetInt("Levels_Played", row.playNumber);
        // Set after the frames above, as running time would advance the clock and could push a
        // boundary row such as 39 over to 40.
        SharedController::timeFromLastInterstitial = row.secondsSinceLast;
        InterstitialController::interstitialCount = row.earlierRequests;
        provider.interstitialReady = row.ready;
        // Drops what the provider was told during start-up, so the checks below see this request
        // alone.
        provider.calls.clear();
        int called = 0;
        InterstitialController::ShowInterstitial(row.variant, [&] { ++called; });
        // The trace may hold earlier decisions; the last one belongs to the request just made.
        const auto line = Decisions("interstitial").back();
        EXPECT_EQ(line["variant"], std::string(Name(row.variant)));
        if (row.reason) {
            EXPECT_EQ(line["decision"], "skip");
            EXPECT_EQ(line["reason"], row.reason);
            EXPECT_EQ(called, 1);  // answered at once
            EXPECT_TRUE(provider.calls.empty());
        } else {
            EXPECT_EQ(line["decision"], "show");
            EXPECT_EQ(called, 0);  // answered when the ad ends
            EXPECT_EQ(provider.calls, std::vector<std::string>{"show:" + std::string(Name(row.variant))});
        }
        // Refused requests count as well, which is how a frequency rule is ever reached. A shown
        // ad sets the count back only when it closes.
        EXPECT_EQ(InterstitialController::interstitialCount, row.earlierRequests + 1);
    }
}

TEST_F(ControllersTest, AClosedInterstitialAnswersOnceAndRestartsTheIntervalAFailedOneDoesNot) {
    StartWithAnInterstitialLoaded();
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "closed" : "failed");
        // Done in each round, since the close in the first one sets the clock back and the failure
        // round needs an ad that is due.
        InterstitialDue();
        int called = 0;
        InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [&] { ++called; });
        // The ad is up, so the answer waits for the close or fail event.
        EXPECT_EQ(called, 0);
        (closes ? Kavlo::InterstitialCloseEvent : Kavlo::InterstitialFailEvent).Invoke();
        Kavlo::InterstitialCloseEvent.Invoke();  // a stray second close answers nobody
        EXPECT_EQ(called, 1);
        if (closes) {
            // InterstitialDue had set 50, and the request had raised the count to 1; closing
            // clears both.
            EXPECT_EQ(SharedController::timeFromLastInterstitial, 0);
            EXPECT_EQ(InterstitialController::interstitialCount, 0);
        }
    }
    // After the close above the next request waits for the interval again.
    SharedController::timeFromLastInterstitial = 39;
    InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [] {});
    EXPECT_EQ(Decisions("interstitial").back()["reason"], "interval");
}

// A second request must not replace the stored callback of the first: the game would never hear
// that the ad on screen has ended.
TEST_F(ControllersTest, ASecondInterstitialRequestWhileOneIsUpIsAnsweredAtOnceAndTheFirstKeepsItsAnswer) {
    StartWithAnInterstitialLoaded();
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "closed" : "failed");
        InterstitialDue();
        std::vector<std::string> heard;
        InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [&] { heard.push_back("collect"); });
        InterstitialController::ShowInterstitial(InterstitialVariant::I_LEVEL_FAIL, [&] { heard.push_back("fail"); });
        // Only the refused request has been answered so far; the one on screen is still owed its
        // answer.
        EXPECT_EQ(heard, std::vector<std::string>{"fail"});
        EXPECT_EQ(Decisions("interstitial").back()["reason"], "already_active");
        EXPECT_EQ(provider.calls.back(), "show:I_COLLECT");
        // The refusal happens in the controller, before the provider hears of it.
        EXPECT_EQ(std::count(provider.calls.begin(), provider.calls.end(), "show:I_LEVEL_FAIL"), 0);
        (closes ? Kavlo::InterstitialCloseEvent : Kavlo::InterstitialFailEvent).Invoke();
        EXPECT_EQ(heard, (std::vector<std::string>{"fail", "collect"}));
    }
    // Once answered, the next request is judged by the rules again.
    SharedController::timeFromLastInterstitial = 50;
    InterstitialController::ShowInterstitial(InterstitialVariant::I_LEVEL_FAIL, [] {});
    // Shows that the failed ad of the last round also cleared the active mark; if it stuck, this
    // would be skipped as "already_active".
    EXPECT_EQ(Decisions("interstitial").back()["decision"], "show");
    EXPECT_EQ(provider.calls.back(), "show:I_LEVEL_FAIL");
}

TEST_F(ControllersTest, ACallbackMayAskForTheNextInterstitial) {
    Start();
    Run(0.2);
    int calls = 0;
    // Nothing is due or loaded, so both requests are refused and answered on the spot, the second
    // from inside the first one's callback. The controller must bear being entered again there.
    InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [&] {
        ++calls;
        InterstitialController::ShowInterstitial(InterstitialVariant::I_LEVEL_FAIL, [&] { ++calls; });
    });
    EXPECT_EQ(calls, 2);
    // No callback may stay stored after the nested calls, or a later close event would run it
    // again.
    EXPECT_FALSE(InterstitialController::interstitialAdCallback);
}

// --- rewarded ---

TEST_F(ControllersTest, RewardedAvailabilityAndNoFillReports) {
    struct Row {
        const char* name;
        nlohmann::json remote;
        bool ready;
        bool expected;
        // Expected "ad_fail" analytics events for this placement.
        int reports;
    };
    const nlohmann::json none = nlohmann::json::object();
    // A no-fill report means that a video was wanted and none was there. Videos or a placement
    // switched off remotely are therefore not reported, and "check_no_fill" silences the report
    // without making the video available. The placement key is "rewarded_disabled_" with the
    // variant's name in lower case.
    const Row rows[] = {
        {"ready", none, true, true, 0},
        {"no fill", none, false, false, 1},
        {"videos off", {{"video_active", "false"}}, true, false, 0},
        {"placement off", {{"rewarded_disabled_rv_collectx3", "true"}}, true, false, 0},
        {"other placement off", {{"rewarded_disabled_rv_claimcart", "true"}}, true, true, 0},
        {"no-fill check off", {{"check_no_fill", "false"}}, false, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Start();
        Run(0.2);
        Fetch(row.remote);
        provider.videoReady = row.ready;
        EXPECT_EQ(RewardedController::IsRewardedAvailable(RewardedVariant::RV_COLLECTX3), row.expected);
        EXPECT_EQ(NoFillReports("rv_collectx3"), row.reports);
        const auto line = Decisions("rewarded").back();
        EXPECT_EQ(line["available"], row.expected);
        // The trace line has a reason exactly when the answer is no.
        EXPECT_EQ(line.contains("reason"), !row.expected);
    }
}

TEST_F(ControllersTest, OncePerVariantReportsOneNoFillUntilAVideoIsFound) {
    Start();
    Run(0.2);
    // Normally an unsuccessful check reports no-fill; with this switch a variant reports once and
    // then stays quiet.
    Fetch({{"check_no_fill_once_per_variant", "true"}});
    using V = RewardedVariant;
    RewardedController::IsRewardedAvailable(V::RV_CLAIMCART);
    RewardedController::IsRewardedAvailable(V::RV_CLAIMCART);
    EXPECT_EQ(NoFillReports("rv_claimcart"), 1);
    // The mark is kept per variant, so the one set for RV_CLAIMCART does not silence this report.
    RewardedController::IsRewardedAvailable(V::RV_MENU_UPGRADE_);  // its own mark
    EXPECT_EQ(NoFillReports("rv_menu_upgrade_"), 1);
    provider.videoReady = true;
    // Finding a video clears the mark. The next empty check is reported again, which brings the
    // total to 1 + 1 = 2.
    EXPECT_TRUE(RewardedController::IsRewardedAvailable(V::RV_CLAIMCART));
    provider.videoReady = false;
    RewardedController::IsRewardedAvailable(V::RV_CLAIMCART);
    EXPECT_EQ(NoFillReports("rv_claimcart"), 2);
}

TEST_F(ControllersTest, EveryPlacementShowsUnderItsNameWithTheSuffixAndAnswersOnce) {
    Start();
    Run(0.2);
    provider.videoReady = true;
    // The variants share one run, so each video has to be answered before the next is asked for; a
    // pending one would have it refused.
    for (auto variant : AllRewardedVariants) {
        const std::string name(Name(variant));
        SCOPED_TRACE(name);
        provider.calls.clear();
        provider.asked.clear();
        std::vector<std::string> heard;
        // "bomb" is the suffix: RV_COLLECTX3 reaches the provider as "RV_COLLECTX3bomb". The last
        // callback reports that the video has started.
        RewardedController::ShowRewarded(
            variant, [&](bool earned) { heard.push_back(earned ? "true" : "false"); }, "bomb",
            [&] { heard.push_back("started"); });
        // Availability is asked for the placement itself, the show carries the suffix.
        EXPECT_EQ(provider.asked.front(), name);
        EXPECT_EQ(provider.calls, std::vector<std::string>{"video:" + name + "bomb"});
        Kavlo::VideoDisplayEvent.Invoke();
        Kavlo::VideoSuccessEvent.Invoke();
        Kavlo::VideoSuccessEvent.Invoke();  // a second report pays nothing more
        EXPECT_EQ(heard, (std::vector<std::string>{"started", "true"}));
    }
    for (auto variant : AllInterstitialVariants) {
        provider.interstitialReady = true;
        engine::Settings::SetInt("Levels_Played", 2);
        // Needed for every variant, as the close at the end of a round sets the clock to 0. 40 is
        // exactly the default interval.
        SharedController::timeFromLastInterstitial = 40;
        provider.calls.clear();
        int answered = 0;
        InterstitialController::ShowInterstitial(variant, [&] { ++answered; });
        EXPECT_EQ(provider.calls, std::vector<std::string>{"show:" + std::string(Name(variant))});
        Kavlo::InterstitialCloseEvent.Invoke();
        EXPECT_EQ(answered, 1);
    }
}

TEST_F(ControllersTest, RewardedOutcomes) {
    struct Row {
        const char* name;
        bool ready;
        engine::Event<>* outcome;  // raised by the facade after the show (none: not shown)
        std::vector<std::string> heard;
    };
    // "started" follows the display event, so a video that fails to show never gives it. An
    // unavailable one gives both answers at once, "false" first: a started callback is thus no
    // proof that a video was on screen.
    const Row rows[] = {
        {"watched", true, &Kavlo::VideoSuccessEvent, {"started", "true"}},
        {"closed early", true, &Kavlo::VideoCancelEvent, {"started", "false"}},
        {"failed to show", true, &Kavlo::VideoFailEvent, {"false"}},
        {"not available", false, nullptr, {"false", "started"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Start();
        Run(0.2);
        provider.videoReady = row.ready;
        std::vector<std::string> heard;
        RewardedController::ShowRewarded(
            RewardedVariant::RV_COLLECTX3, [&](bool earned) { heard.push_back(earned ? "true" : "false"); },
            "", [&] { heard.push_back("started"); });
        if (row.outcome) {
            // A real show is displayed before it ends; only a failure comes without a display.
            if (row.outcome != &Kavlo::VideoFailEvent) Kavlo::VideoDisplayEvent.Invoke();
            row.outcome->Invoke();
        }
        EXPECT_EQ(heard, row.heard);
        // The stored callback is released whatever the outcome, so a late event has nothing to
        // call.
        EXPECT_FALSE(RewardedController::videoCallback);
    }
}

TEST_F(ControllersTest, ASecondVideoRequestWhileOneIsPendingIsRefusedAndTheFirstKeepsItsAnswer) {
    // Each outcome gets its own run, to show that all three free the controller for another
    // request.
    for (auto outcome : {&Kavlo::VideoSuccessEvent, &Kavlo::VideoCancelEvent, &Kavlo::VideoFailEvent}) {
        Start();
        Run(0.2);
        provider.videoReady = true;
        std::vector<std::string> heard;
        RewardedController::ShowRewarded(
            RewardedVariant::RV_COLLECTX3,
            [&](bool earned) { heard.push_back(earned ? "x3:true" : "x3:false"); }, "",
            [&] { heard.push_back("x3:started"); });
        RewardedController::ShowRewarded(
            RewardedVariant::RV_CLAIMCART,
            [&](bool earned) { heard.push_back(earned ? "cart:true" : "cart:false"); }, "",
            [&] { heard.push_back("cart:started"); });
        // The second is answered at once, as any request that cannot be served.
        EXPECT_EQ(heard, (std::vector<std::string>{"cart:false", "cart:started"}));
        EXPECT_EQ(Decisions("rewarded").back()["decision"], "skip");
        EXPECT_EQ(Decisions("rewarded").back()["reason"], "already_active");
        EXPECT_EQ(provider.calls, std::vector<std::string>{"video:RV_COLLECTX3"});
        if (outcome != &Kavlo::VideoFailEvent) Kavlo::VideoDisplayEvent.Invoke();
        outcome->Invoke();
        // Only success pays; cancel and fail both answer "false".
        const std::string answer = outcome == &Kavlo::VideoSuccessEvent ? "x3:true" : "x3:false";
        EXPECT_EQ(heard.back(), answer);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), answer), 1);

        // Once answered, the next request goes ahead.
        heard.clear();
        // Suffix and started callback are left out, so the provider gets the bare placement name.
        RewardedController::ShowRewarded(RewardedVariant::RV_CLAIMCART, [&](bool earned) {
            heard.push_back(earned ? "cart:true" : "cart:false");
        });
        EXPECT_EQ(provider.calls.back(), "video:RV_CLAIMCART");
        Kavlo::VideoSuccessEvent.Invoke();
        EXPECT_EQ(heard, std::vector<std::string>{"cart:true"});
    }
}

TEST_F(ControllersTest, AWatchedVideoRestartsTheInterstitialIntervalAsTheRemoteSwitchesSay) {
    struct Row {
        nlohmann::json remote;
        // Interstitial count expected after the video; 3 means untouched.
        int count;
        // Seconds on the interstitial clock expected after the video; 25 means untouched.
        int seconds;
    };
    // RESET_INTERSTITIAL_INTERVAL clears the count. RV_RESET_INT_QUEUE adds the clock to that, but
    // does nothing alone, as the last row shows.
    const Row rows[] = {
        {nlohmann::json::object(), 3, 25},
        {{{"RESET_INTERSTITIAL_INTERVAL", "true"}}, 0, 25},
        {{{"RESET_INTERSTITIAL_INTERVAL", "true"}, {"RV_RESET_INT_QUEUE", "true"}}, 0, 0},
        {{{"RV_RESET_INT_QUEUE", "true"}}, 3, 25},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remote.dump());
        Start();
        Fetch(row.remote);  // before the controller starts: it reads the switches then
        Run(0.2);
        provider.videoReady = true;
        // Both start above 0 so that a reset can be told from no change, and are set after the
        // frames so that these do not shift them.
        InterstitialController::interstitialCount = 3;
        SharedController::timeFromLastInterstitial = 25;
        RewardedController::ShowRewarded(RewardedVariant::RV_COLLECTX3, [](bool) {});
        Kavlo::VideoSuccessEvent.Invoke();
        EXPECT_EQ(InterstitialController::interstitialCount, row.count);
        EXPECT_EQ(SharedController::timeFromLastInterstitial, row.seconds);
    }
}

// --- banner ---

TEST_F(ControllersTest, TheBannerComesASecondAfterAdsStartUnlessSwitchedOff) {
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "banners on" : "banners off");
        Start();
        Run(0.2);
        // The switch arrives after the controller has started and must still be obeyed a second
        // after ads start.
        Fetch({{"BANNERS_ACTIVE", active ? "true" : "FALSE"}});
        EXPECT_FALSE(background->activeSelf());
        Run(2);
        EXPECT_FALSE(BannerController::banerIsActive);  // ads have not started
        // Raised by hand: without a consent answer the facade does not start ads of its own.
        Kavlo::InitializationStartEvent.Invoke();
        // 0.8 seconds is short of the one-second delay, and the further 0.4 makes 1.2 and passes
        // it. The margins keep the 0.1 second frames from deciding the result.
        Run(0.8);
        EXPECT_FALSE(BannerController::banerIsActive);
        Run(0.4);
        EXPECT_EQ(BannerController::banerIsActive, active);
        EXPECT_EQ(background->activeSelf(), active);
        EXPECT_EQ(Quarrow::HyperCasual::BannerMechanism::Instance()->bannerShouldBeShowed, active);
        // Hiding is done in both rounds, so it must also be harmless when no banner was shown.
        BannerController::HideBanner();
        EXPECT_FALSE(BannerController::banerIsActive);
        EXPECT_FALSE(background->activeSelf());
        EXPECT_FALSE(Quarrow::HyperCasual::BannerMechanism::Instance()->bannerShouldBeShowed);
    }
}

// --- counters ---

TEST_F(ControllersTest, SessionsAndPlayTimeAreStoredAcrossRestartsTheIntervalClockIsNot) {
    Start();
    EXPECT_EQ(SharedController::currentSession(), 1);
    // Runs up to the moment the counter ticks. From there three more seconds give exactly 1 + 3 =
    // 4, wherever in a second the start fell.
    ASSERT_TRUE(RunUntil([] { return SharedController::timeInGame() == 1; }, 3));
    Run(3);
    EXPECT_EQ(SharedController::timeInGame(), 4);
    EXPECT_EQ(SharedController::timeFromLastInterstitial, 4);

    // Ends the first run and starts another over the same data directory, so the session number
    // and play time must come from storage.
    Start();
    EXPECT_EQ(SharedController::currentSession(), 2);
    EXPECT_EQ(SharedController::timeInGame(), 4);
    // The interval clock begins anew with each run, though play time carries on from 4.
    EXPECT_EQ(SharedController::timeFromLastInterstitial, 0);
    ASSERT_TRUE(RunUntil([] { return SharedController::timeInGame() == 5; }, 3));
    engine::Time::SetTimeScale(0.5f);  // slow motion: seconds of game time count
    // Four seconds at half speed are two of game time: play time goes from 5 to 7, and the
    // interval clock from 1 to 3.
    Run(4);
    EXPECT_EQ(SharedController::timeInGame(), 7);
    EXPECT_EQ(SharedController::timeFromLastInterstitial, 3);
}

// --- real test ads ---

TEST_F(ControllersTest, RealTestAdsPayAWatchedVideoOnceAndAnInterstitialAnswersWhenClosed) {
    Start(ConsentStatus::Granted, {{"loadLatency", 0.3},
                                   {"rewardedDuration", 2},
                                   {"autoClose", 3},
                                   {"interstitialCloseAfter", 1},
                                   {"reward", "twice"}});
    ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("RV_COLLECTX3"); }));
    std::vector<bool> paid;
    RewardedController::ShowRewarded(RewardedVariant::RV_COLLECTX3,
                                     [&](bool earned) { paid.push_back(earned); });
    ASSERT_TRUE(RunUntil([&] { return !paid.empty(); }));
    // Time for a second payment to arrive, should there be one.
    Run(3);
    EXPECT_EQ(paid, std::vector<bool>{true});

    engine::Settings::SetInt("Levels_Played", 2);
    SharedController::timeFromLastInterstitial = 40;
    ASSERT_TRUE(RunUntil([] { return Kavlo::IsInterstitialReady("I_COLLECT"); }));
    int answered = 0;
    InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [&] { ++answered; });
    EXPECT_EQ(Decisions("interstitial").back()["decision"], "show");
    // Half a second is less than the one second before the ad can be closed, so it must still be
    // up and unanswered.
    Run(0.5);
    EXPECT_TRUE(TestAdsNetwork::IsShowing());
    EXPECT_EQ(answered, 0);
    ASSERT_TRUE(RunUntil([&] { return answered > 0; }));
    Run(1);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(InterstitialController::interstitialCount, 0);
    // Not compared with 0, because the clock runs on during the extra second after the close. From
    // 40, only a reset can bring it below 5.
    EXPECT_LT(SharedController::timeFromLastInterstitial, 5);
}

TEST_F(ControllersTest, RealTestAdsWithoutFillAnswerAtOnce) {
    Start(ConsentStatus::Granted, {{"fillRate", 0}, {"loadLatency", 0.3}});
    ASSERT_TRUE(RunUntil([] { return TestAdsNetwork::IsSdkInitialized(); }));
    // Well past the load latency of 0.3 seconds, so the empty result comes from the fill rate of 0
    // and not from a load still on its way.
    Run(2);
    std::vector<bool> paid;
    RewardedController::ShowRewarded(RewardedVariant::RV_CLAIMCART,
                                     [&](bool earned) { paid.push_back(earned); });
    // No frame is run between the request and this check: the refusal must come within the call.
    EXPECT_EQ(paid, std::vector<bool>{false});
    EXPECT_EQ(Decisions("rewarded").back()["reason"], "not_ready");
    EXPECT_EQ(NoFillReports("rv_claimcart"), 1);
    // Satisfies the first-show and interval rules, so that the missing ad is what the interstitial
    // is refused for.
    engine::Settings::SetInt("Levels_Played", 2);
    SharedController::timeFromLastInterstitial = 40;
    int answered = 0;
    InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [&] { ++answered; });
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(Decisions("interstitial").back()["reason"], "not_ready");
}

}  // namespace
