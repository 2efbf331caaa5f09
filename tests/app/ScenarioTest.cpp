// The shipped attempt scenarios (tests/scenarios/*.jsonl) played by the executable as a person
// would play them, through the screens: the tap to start found by name, the slingshot dragged
// and released, the bomb tapped once armed. Each runs headless from a fresh data directory; the
// trace must show the attempt's states in order with the hub's timings, and the same run twice
// must give the same trace. The attempt ends on the complete screen; the two-attempt scenario
// goes on through the payouts, the garage's unlock step and a purchase on the main screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/RunApp.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kFrame = 1.0 / 60;

struct Played {
    std::string text;
    std::vector<json> lines;
};

// Each test plays in a directory of its own, named after it, removed afterwards.
class ScenarioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string label = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(label.begin(), label.end(), '/', '-');
        dir = fs::temp_directory_path() / ("crashcar-scenario-" + std::to_string(::getpid()) + "-" + label);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The trace is the subject here, not the pictures.
        ::setenv("CRASHCAR_RENDER", "none", 1);
    }
    void TearDown() override {
        ::unsetenv("CRASHCAR_RENDER");
        fs::remove_all(dir);
    }

    // Plays tests/scenarios/`script`.jsonl on `scene` from a fresh data directory named `name`.
    Played Play(const std::string& scene, const std::string& script, const std::string& name, int seconds) {
        const fs::path trace = dir / (name + ".jsonl");
        const std::string input = std::string(CRASHCAR_SOURCE_DIR) + "/tests/scenarios/" + script + ".jsonl";
        apptest::Result r =
            apptest::RunApp({"--headless", "--content", std::string(CRASHCAR_SOURCE_DIR) + "/content",
                             "--data-dir", (dir / (name + "-data")).string(), "--scene", scene, "--seed", "1",
                             "--seconds", std::to_string(seconds), "--input", input, "--trace", trace.string()},
                            dir);
        EXPECT_EQ(r.status, 0) << r.err;
        Played run;
        std::ifstream in(trace);
        std::string line;
        while (std::getline(in, line)) {
            run.text += line + "\n";
            run.lines.push_back(json::parse(line));
        }
        return run;
    }

    fs::path dir;
};

class Scenario : public ScenarioFixture, public ::testing::WithParamInterface<const char*> {
protected:
    Played Play(const std::string& scene, const std::string& name) {
        return ScenarioFixture::Play(scene, scene + "_attempt", name, 45);
    }
};

// The first line of a type (and, when given, a field value) at or after `from` (an index).
std::optional<size_t> Find(const std::vector<json>& lines, const std::string& type,
                           const std::string& key = "", const json& value = nullptr, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].value("type", "") != type) continue;
        if (!key.empty() && (!lines[i].contains(key) || lines[i][key] != value)) continue;
        return i;
    }
    return std::nullopt;
}

// Every line of a type, in trace order.
std::vector<size_t> All(const std::vector<json>& lines, const std::string& type) {
    std::vector<size_t> at;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].value("type", "") == type) at.push_back(i);
    return at;
}

TEST_P(Scenario, AnAttemptThroughTheScreensWithTheHubsTimingsTwiceAlike) {
    const std::string scene = GetParam();
    const Played run = Play(scene, "first");
    const std::vector<json>& t = run.lines;
    ASSERT_GT(t.size(), 10u);

    // The states in order, ending with the final pan.
    std::vector<std::string> states;
    for (const json& l : t)
        if (l.value("type", "") == "state") states.push_back(l.value("to", ""));
    EXPECT_EQ(states,
              (std::vector<std::string>{"MENU", "PLAYING", "INITIAL_CRASH", "CRASH_ENDING", "COMPLETE"}));

    // The main screen shows at the reset; the tap on it starts play and hides it.
    auto shown = Find(t, "screen", "event", "UIMainScreen.shown");
    auto tap = Find(t, "ui_click", "object", "TapToStart");
    auto playing = Find(t, "state", "to", "PLAYING");
    auto hidden = Find(t, "screen", "event", "UIMainScreen.hidden");
    ASSERT_TRUE(shown && tap && playing && hidden);
    EXPECT_LT(*shown, *tap);
    EXPECT_EQ(t[*tap]["frame"], t[*playing]["frame"]);
    EXPECT_LT(*playing, *hidden);
    // The drag begins while the main screen still fades out: the pull is the slingshot's, and
    // the fading screen takes no second tap.
    auto press = Find(t, "slingshot", "action", "press");
    ASSERT_TRUE(press);
    EXPECT_LT(*press, *hidden);
    EXPECT_EQ(All(t, "ui_click").size(), 1u);
    // The drag that follows is a pull of its own, fired strongly enough.
    auto fire = Find(t, "slingshot", "action", "fire");
    ASSERT_TRUE(fire);
    EXPECT_FALSE(Find(t, "slingshot", "action", "cancel"));

    // The first hit: slow motion 0.2 for 3 real seconds, the bomb ready 1 real second later.
    auto crash = Find(t, "state", "to", "INITIAL_CRASH");
    ASSERT_TRUE(crash);
    const double crashReal = t[*crash]["real"];
    auto slow = Find(t, "time_scale", "reason", "slow_mo", *crash);
    ASSERT_TRUE(slow);
    EXPECT_EQ(t[*slow]["scale"], 0.2);
    EXPECT_EQ(t[*slow]["frame"], t[*crash]["frame"]);
    bool restoredAfterThree = false;
    for (size_t i = *crash; i < t.size(); ++i)
        if (t[i].value("type", "") == "time_scale" && t[i].value("reason", "") == "restore" &&
            std::fabs(t[i].value("real", 0.0) - (crashReal + 3)) <= kFrame + 1e-6)
            restoredAfterThree = true;
    EXPECT_TRUE(restoredAfterThree);
    auto ready = Find(t, "hub", "event", "onBombReady", *crash);
    ASSERT_TRUE(ready);
    EXPECT_NEAR(t[*ready].value("real", 0.0), crashReal + 1, kFrame + 1e-6);

    // The tap on the armed bomb sets it off; the HUD reports the blast.
    auto blast = Find(t, "bomb", "action", "exploded", *ready);
    ASSERT_TRUE(blast);
    auto message = Find(t, "hud", "flag", "BombMessage", *ready);
    ASSERT_TRUE(message);
    EXPECT_EQ(t[*message]["frame"], t[*blast]["frame"]);

    // The crash ends 3 s of game time after the last crash or blast.
    auto ending = Find(t, "state", "to", "CRASH_ENDING");
    ASSERT_TRUE(ending);
    double last = 0;
    for (size_t i = *crash; i < *ending; ++i) {
        const std::string type = t[i].value("type", "");
        if (type == "crash" || (type == "bomb" && t[i].value("action", "") == "exploded"))
            last = t[i].value("game", 0.0);
    }
    const double idle = t[*ending].value("game", 0.0) - last;
    EXPECT_GE(idle, 3.0 - 1e-4);
    EXPECT_LE(idle, 3.0 + kFrame + 1e-4);
    // The HUD counts the money up while the final pan runs, and lets it go at the end.
    auto counterOn = Find(t, "hud", "flag", "Counter", *ending);
    auto complete = Find(t, "state", "to", "COMPLETE");
    ASSERT_TRUE(counterOn && complete);
    EXPECT_TRUE(t[*counterOn]["on"]);
    EXPECT_EQ(t[*counterOn]["frame"], t[*ending]["frame"]);
    // The attempt ends on the complete screen, which offers the money.
    auto offer = Find(t, "screen", "event", "CompleteScreen.shown", *complete);
    ASSERT_TRUE(offer);
    EXPECT_EQ(t[*Find(t, "screen", "event", "CompleteScreen.show")]["frame"], t[*complete]["frame"]);

    // The same scene, seed and input from a fresh store: the same trace.
    const Played again = Play(scene, "second");
    EXPECT_EQ(run.text, again.text);
}

INSTANTIATE_TEST_SUITE_P(Shipped, Scenario, ::testing::Values("crash_sample", "crash_arena"));

// Two attempts in a row on the arena, from a fresh store: the first paid plainly through the
// interstitial placement, the garage's unlock step passed, an upgrade bought with that money on
// the main screen, the second paid three times over after a rewarded video watched to its end.
TEST_F(ScenarioFixture, TwoAttemptsCollectOnceThenTripleWithAnUpgradeBoughtBetween) {
    const Played run = Play("crash_arena", "crash_arena_two_attempts", "first", 76);
    const std::vector<json>& t = run.lines;
    ASSERT_GT(t.size(), 10u);

    std::vector<std::string> states;
    for (size_t i : All(t, "state")) states.push_back(t[i].value("to", ""));
    EXPECT_EQ(states, (std::vector<std::string>{"MENU", "PLAYING", "INITIAL_CRASH", "CRASH_ENDING", "COMPLETE",
                                                "MENU", "PLAYING", "INITIAL_CRASH", "CRASH_ENDING", "COMPLETE",
                                                "MENU"}));

    // Every screen change, in order: the main screen, then per attempt the HUD coming up as the
    // main screen goes, the HUD giving way to the complete screen, and the vehicle-unlock step
    // (halfway after the first, the decline after the second).
    std::vector<std::string> screens;
    for (size_t i : All(t, "screen")) screens.push_back(t[i].value("event", ""));
    const std::vector<std::string> attempt = {
        "UIHudScreen.show",           "UIMainScreen.hide",         "UIHudScreen.shown",
        "UIMainScreen.hidden",        "UIHudScreen.hide",          "CompleteScreen.show",
        "UIHudScreen.hidden",         "CompleteScreen.shown",      "CompleteScreen.hide",
        "VehicleUnlockScreen.show",   "CompleteScreen.hidden",     "VehicleUnlockScreen.shown",
        "VehicleUnlockScreen.hide",   "VehicleUnlockScreen.hidden", "UIMainScreen.show",
        "UIMainScreen.shown"};
    std::vector<std::string> expected = {"UIMainScreen.show", "UIMainScreen.shown"};
    for (int a = 0; a < 2; ++a) expected.insert(expected.end(), attempt.begin(), attempt.end());
    EXPECT_EQ(screens, expected);

    // One payout per attempt, each the attempt's pan money times its multiplier.
    const std::vector<size_t> pans = [&] {
        std::vector<size_t> ends;
        for (size_t i : All(t, "pan"))
            if (t[i].value("action", "") == "end") ends.push_back(i);
        return ends;
    }();
    std::vector<size_t> pays;
    for (size_t i : All(t, "complete"))
        if (t[i].value("action", "") == "pay") pays.push_back(i);
    ASSERT_EQ(pans.size(), 2u);
    ASSERT_EQ(pays.size(), 2u);
    const double money1 = t[pans[0]]["money"], money2 = t[pans[1]]["money"];
    EXPECT_GT(money1, 0);
    EXPECT_GT(money2, 0);
    EXPECT_EQ(t[pays[0]]["multiplier"], 1);
    EXPECT_EQ(t[pays[0]]["amount"], money1);
    EXPECT_EQ(t[pays[1]]["multiplier"], 3);
    EXPECT_EQ(t[pays[1]]["amount"], 3 * money2);
    EXPECT_LT(pans[0], pays[0]);
    EXPECT_LT(pays[0], pans[1]);

    // The plain collect goes through the interstitial placement before it pays.
    auto collect = Find(t, "ui_click", "object", "CollectButton");
    ASSERT_TRUE(collect);
    auto interstitial = Find(t, "placement", "controller", "interstitial", *collect);
    ASSERT_TRUE(interstitial);
    EXPECT_EQ(t[*interstitial]["variant"], "I_COLLECT");
    EXPECT_LT(*interstitial, pays[0]);
    // The x3 plays the rewarded video, which earns its reward and is closed before the payout.
    auto x3 = Find(t, "ui_click", "object", "Collectx3Button");
    ASSERT_TRUE(x3);
    EXPECT_GT(*x3, pays[0]);
    auto shown = Find(t, "ad", "event", "shown", *x3);
    auto reward = Find(t, "ad", "event", "reward", *x3);
    auto closed = Find(t, "ad", "event", "closed", *x3);
    ASSERT_TRUE(shown && reward && closed);
    EXPECT_EQ(t[*shown]["format"], "rewarded");
    EXPECT_EQ(t[*shown]["placement"], "RV_COLLECTX3");
    EXPECT_LT(*shown, *reward);
    EXPECT_LT(*reward, *closed);
    EXPECT_LT(*closed, pays[1]);
    // The banner, up since the first menu, makes way for the video and comes back after it.
    auto bannerUp = Find(t, "ad", "event", "loaded");
    while (bannerUp && t[*bannerUp].value("format", "") != "banner")
        bannerUp = Find(t, "ad", "event", "loaded", *bannerUp + 1);
    ASSERT_TRUE(bannerUp);
    EXPECT_LT(*bannerUp, *x3);
    auto bannerDown = Find(t, "ad", "event", "banner_hidden", *x3);
    ASSERT_TRUE(bannerDown);
    EXPECT_EQ(t[*bannerDown]["frame"], t[*shown]["frame"]);
    auto bannerBack = Find(t, "ad", "event", "banner_shown", *closed);
    ASSERT_TRUE(bannerBack);
    EXPECT_LE(t[*bannerBack]["frame"], t[pays[1]]["frame"]);

    // The upgrade is bought on the main screen between the attempts, with the first payout.
    auto bought = Find(t, "shop", "result", "bought");
    ASSERT_TRUE(bought);
    EXPECT_EQ(t[*bought]["item"], "upgrade");
    const double price = t[*bought]["price"];
    EXPECT_GT(price, 0);
    EXPECT_LE(price, money1);
    auto secondMenu = Find(t, "state", "to", "MENU", pays[0]);
    auto secondPlay = Find(t, "state", "to", "PLAYING", pays[0]);
    ASSERT_TRUE(secondMenu && secondPlay);
    EXPECT_LT(*secondMenu, *bought);
    EXPECT_LT(*bought, *secondPlay);

    // The balance: every money change follows from the one before, starting from nothing; the
    // purchase takes exactly its price, and the end is both payouts less it.
    std::vector<double> deltas;
    double balance = 0;
    double beforePurchase = -1, afterPurchase = -1;
    for (size_t i : All(t, "currency")) {
        if (t[i].value("id", "") != "money") continue;
        const double delta = t[i]["delta"], amount = t[i]["amount"];
        EXPECT_EQ(amount, balance + delta) << t[i].dump();
        if (delta < 0 && i < *bought && t[i]["frame"] == t[*bought]["frame"]) {
            beforePurchase = balance;
            afterPurchase = amount;
        }
        deltas.push_back(delta);
        balance = amount;
    }
    EXPECT_EQ(deltas, (std::vector<double>{money1, -price, 3 * money2}));
    EXPECT_EQ(beforePurchase, money1);
    EXPECT_EQ(afterPurchase, beforePurchase - price);
    EXPECT_EQ(balance, money1 - price + 3 * money2);

    // The same scene, seed and input from a fresh store: the same trace.
    const Played again = Play("crash_arena", "crash_arena_two_attempts", "second", 76);
    EXPECT_EQ(run.text, again.text);
}

// With a network that never fills, an attempt plays to its complete screen as with ads: the
// SDK asks, hears no fill, and nothing is shown, paid for or logged as an error.
TEST_F(ScenarioFixture, WithoutFillAnAttemptCompletesWithoutAdsOrErrors) {
    fs::create_directories(dir / "nofill-data");
    std::ofstream(dir / "nofill-data" / "testads.json") << R"({"fillRate": 0})";
    const Played run = Play("crash_arena", "crash_arena_attempt", "nofill", 36);
    const std::vector<json>& t = run.lines;
    std::vector<std::string> states;
    for (size_t i : All(t, "state")) states.push_back(t[i].value("to", ""));
    EXPECT_EQ(states,
              (std::vector<std::string>{"MENU", "PLAYING", "INITIAL_CRASH", "CRASH_ENDING", "COMPLETE"}));
    int noFills = 0;
    for (size_t i : All(t, "ad")) {
        const std::string event = t[i].value("event", "");
        EXPECT_TRUE(event != "loaded" && event != "show" && event != "shown" && event != "impression" &&
                    event != "banner_shown")
            << t[i].dump();
        noFills += event == "load_failed";
    }
    EXPECT_GT(noFills, 0);  // the ads did start and ask
    for (size_t i : All(t, "log")) EXPECT_NE(t[i].value("level", ""), "error") << t[i].dump();
    // The complete screen offers only the plain collect.
    auto complete = Find(t, "state", "to", "COMPLETE");
    ASSERT_TRUE(complete);
    auto check = Find(t, "placement", "controller", "rewarded", *complete);
    ASSERT_TRUE(check);
    EXPECT_EQ(t[*check]["variant"], "RV_COLLECTX3");
    EXPECT_EQ(t[*check]["available"], false);
}

}  // namespace
