// The shipped attempt scenarios (tests/scenarios/*.jsonl) played by the executable as a person
// would play them, through the screens: the tap to start found by name, the slingshot dragged
// and released, the bomb tapped once armed. Each runs headless from a fresh data directory; the
// trace must show the attempt's states in order with the hub's timings, and the same run twice
// must give the same trace. The attempt ends on the complete screen.

#include <gtest/gtest.h>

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

class Scenario : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("crashcar-scenario-" + std::to_string(::getpid()) + "-" + GetParam());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The trace is the subject here, not the pictures.
        ::setenv("CRASHCAR_RENDER", "none", 1);
    }
    void TearDown() override {
        ::unsetenv("CRASHCAR_RENDER");
        fs::remove_all(dir);
    }

    Played Play(const std::string& scene, const std::string& name) {
        const fs::path trace = dir / (name + ".jsonl");
        const std::string script =
            std::string(CRASHCAR_SOURCE_DIR) + "/tests/scenarios/" + scene + "_attempt.jsonl";
        apptest::Result r =
            apptest::RunApp({"--headless", "--content", std::string(CRASHCAR_SOURCE_DIR) + "/content",
                             "--data-dir", (dir / (name + "-data")).string(), "--scene", scene, "--seed", "1",
                             "--seconds", "45", "--input", script, "--trace", trace.string()},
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

}  // namespace
