// The game's main scene played headless from its file: an attempt from the first reset to the
// end of the final pan, with the slingshot pulled and the bomb tapped through scripted pointer
// input, on every level of the arena; and the small crash sample scene the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/data/Content.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/storage/SettingsSystem.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/GameEvents.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/economy/GarageManager.h"
#include "game/vehicles/AICar.h"
#include "game/vehicles/CarData.h"
#include "tests/app/ArenaShotTiming.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using State = GameEvents::State;

// Once the player taps to start: a strong pull straight down, released; the bomb tapped as
// soon as it is armed.
const char* kAttemptScript =
    R"({"on":"onEnterGameplay","delay":0.3,"do":"drag","from":[0.5,0.45],"to":[0.5,0.2],"duration":0.4})"
    "\n"
    R"({"on":"onBombReady","delay":0.2,"do":"tap","x":0.5,"y":0.5})"
    "\n";

struct Attempt {
    std::vector<json> trace;
    double damageTotalMoney = 0;
    State finalState = State::INIT;
    double startGameTime = 0;  // when EnterGameplay was raised
};

class CrashArena : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CRASHCAR_RENDER", "none", 1);
        engine::Screen::SetResolution(1280, 720);
        engine::InputScript::SetScreenSize([] { return engine::Vector2(1280, 720); });
    }
    void TearDown() override {
        ::unsetenv("CRASHCAR_RENDER");
        engine::Content::SetDirectory("");
    }

    // Plays one attempt of `scene` from a fresh data directory: waits for the player's car
    // (switching to `level` first, as the map screen does), taps to start through the hub (the
    // start screen is not part of these scenes), then lets the script pull the slingshot and tap
    // the bomb, until the pan completes (or the time runs out).
    Attempt Play(const std::string& scene, int seed, const std::string& dataName, int level = 0) {
        Attempt a;
        const fs::path data = fs::path(CRASHCAR_BINARY_DIR) / "test-data" / "crash_arena" / dataName;
        fs::remove_all(data);
        fs::create_directories(data);
        engine::RuntimeOptions options;
        options.seed = seed;
        engine::Runtime rt(options);
        engine::SettingsSystem::Find()->SetDataDirectory(data.string());
        engine::Content::SetDirectory(std::string(CRASHCAR_SOURCE_DIR) + "/content");
        auto script = std::make_unique<engine::InputScript>();
        std::string error;
        EXPECT_TRUE(script->Parse(kAttemptScript, "attempt", &error)) << error;
        rt.AddSystem(std::move(script));
        engine::Trace::StartCapture();
        EXPECT_NE(engine::SceneManager::LoadSceneNow(scene, engine::LoadSceneMode::Single, &error), nullptr) << error;
        auto waitForCar = [&] {
            for (int i = 0; i < 120 && !(GarageManager::instance && GarageManager::instance->playerCar); ++i) rt.Frame();
        };
        waitForCar();
        if (level > 0 && LevelManager::instance && level < static_cast<int>(LevelManager::instance->levels.size())) {
            Level* chosen = LevelManager::instance->levels[static_cast<size_t>(level)].get();
            chosen->isUnlocked = true;
            LevelManager::SetCurrentLevel(chosen);
            waitForCar();
        }
        EXPECT_EQ(GameEvents::state, State::MENU);
        if (!GarageManager::instance || !GarageManager::instance->playerCar) {
            ADD_FAILURE() << "no player car";
            engine::Trace::StopCapture();
            return a;
        }
        rt.RunFor(1.0);  // the road fills with traffic
        // The player times the shot: tap to start when a car on the near side is about two
        // seconds from the junction (the pull, the release and the flight take that long).
        for (int i = 0; i < 60 * 20 && !arena_timing::CarNearingTheJunction(); ++i) rt.Frame();
        a.startGameTime = engine::Time::timeAsDouble();
        GameEvents::EnterGameplay();
        for (int i = 0; i < 60 * 90 && GameEvents::state != State::COMPLETE; ++i) rt.Frame();
        a.finalState = GameEvents::state;
        a.damageTotalMoney = PostCrashCamera::instance ? PostCrashCamera::instance->damageTotalMoney : -1;
        a.trace = engine::Trace::captured();
        engine::Trace::StopCapture();
        return a;
    }

    static std::vector<std::string> States(const Attempt& a) {
        std::vector<std::string> out;
        for (const json& l : a.trace)
            if (l["type"] == "state") out.push_back(l["to"]);
        return out;
    }
    // The first trace line of `type` whose `key` equals `value`, or null.
    static const json* First(const Attempt& a, const std::string& type, const std::string& key = "",
                             const json& value = nullptr) {
        for (const json& l : a.trace)
            if (l["type"] == type && (key.empty() || (l.contains(key) && l[key] == value))) return &l;
        return nullptr;
    }
    static double MoneyOfCars(const Attempt& a, int* cars = nullptr) {
        double sum = 0;
        int n = 0;
        for (const json& l : a.trace)
            if (l["type"] == "crash_money") {
                sum += l["value"].get<double>();
                ++n;
            }
        if (cars) *cars = n;
        return sum;
    }
};

TEST_F(CrashArena, AnAttemptRunsFromResetToTheEndOfThePanPaysEveryWreckAndRepeatsLineForLine) {
    const Attempt a = Play("crash_arena", 1, "attempt");
    ASSERT_EQ(a.finalState, State::COMPLETE);
    EXPECT_EQ(States(a), (std::vector<std::string>{"MENU", "PLAYING", "INITIAL_CRASH", "CRASH_ENDING", "COMPLETE"}));

    // Reset, level loaded, the player's car built with its camera, traffic pre-warmed, before
    // the start; then the launch, the first hit, slow motion, the bomb.
    std::vector<std::string> order;
    for (const json& l : a.trace)
        if (l["type"] == "hub") order.push_back(l["event"]);
    auto at = [&](const std::string& e) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == e) return static_cast<int>(i);
        return -1;
    };
    for (const char* e : {"onReset", "onLevelLoaded", "onCreatePlayerCar", "onEnterGameplay", "onSlingshotLaunch",
                          "onInitialCrash", "onBombReady", "onBombExploded", "onCrashEnding",
                          "onFinalCameraPanComplete"})
        EXPECT_GE(at(e), 0) << e;
    EXPECT_LT(at("onLevelLoaded"), at("onCreatePlayerCar"));
    EXPECT_LT(at("onEnterGameplay"), at("onSlingshotLaunch"));
    EXPECT_LT(at("onSlingshotLaunch"), at("onInitialCrash"));
    EXPECT_LT(at("onInitialCrash"), at("onBombReady"));
    EXPECT_LT(at("onBombReady"), at("onBombExploded"));
    EXPECT_LT(at("onBombExploded"), at("onCrashEnding"));
    EXPECT_LT(at("onCrashEnding"), at("onFinalCameraPanComplete"));
    EXPECT_NE(First(a, "spawn"), nullptr) << "traffic on the road";

    // The timings of the crash: slow motion 0.2 at the first hit, the bomb ready 1 real second
    // later, the pan ending after its own length.
    const json* crash = First(a, "hub", "event", "onInitialCrash");
    const json* ready = First(a, "hub", "event", "onBombReady");
    ASSERT_TRUE(crash && ready);
    EXPECT_NEAR((*ready)["real"].get<double>() - (*crash)["real"].get<double>(), 1.0, 1.5 / 60);
    const json* slow = First(a, "time_scale", "scale", 0.2);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ((*slow)["frame"], (*crash)["frame"]);
    // The cameras follow the hub: the crash camera at the hit, the pan at the ending.
    const json* crashCam = nullptr;
    const json* panCam = nullptr;
    for (const json& l : a.trace)
        if (l["type"] == "camera" && l["action"] == "switch") {
            if (!crashCam && l["id"] == "Crash") crashCam = &l;
            if (!panCam && l["id"] == "PostCrash") panCam = &l;
        }
    ASSERT_TRUE(crashCam && panCam);
    EXPECT_EQ((*crashCam)["frame"], (*crash)["frame"]);
    EXPECT_EQ((*panCam)["frame"], (*First(a, "hub", "event", "onCrashEnding"))["frame"]);

    // The money of the attempt is every wrecked car's payout, and the pan counts up to it.
    int paid = 0;
    const double sum = MoneyOfCars(a, &paid);
    EXPECT_GE(paid, 2) << "the player's car and the bomb wreck more than one car";
    EXPECT_GT(sum, 0);
    EXPECT_DOUBLE_EQ(a.damageTotalMoney, sum);
    const json* panEnd = First(a, "pan", "action", "end");
    ASSERT_NE(panEnd, nullptr);
    EXPECT_DOUBLE_EQ((*panEnd)["money"].get<double>(), sum);

    // The same scene, seed, input and (fresh) stored settings give the same trace.
    const Attempt again = Play("crash_arena", 1, "again");
    ASSERT_EQ(again.trace.size(), a.trace.size());
    for (size_t i = 0; i < a.trace.size(); ++i) ASSERT_EQ(again.trace[i], a.trace[i]) << "line " << i;
}

// The other levels, chosen during the session as the map screen chooses them, play through with
// their own world, lighting, cameras and traffic.
TEST_F(CrashArena, EveryLevelPlaysThroughWithItsOwnTimeOfDay) {
    struct Case {
        int level;
        const char* timeOfDay;
    } cases[] = {{1, "DUSK"}, {2, "NIGHT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const Attempt a = Play("crash_arena", 7, "level" + std::to_string(c.level), c.level);
        EXPECT_EQ(a.finalState, State::COMPLETE);
        std::vector<std::string> lighting;
        for (const json& l : a.trace)
            if (l["type"] == "lighting") lighting.push_back(l["timeOfDay"]);
        EXPECT_EQ(lighting, (std::vector<std::string>{"DAY", c.timeOfDay}));
        int pans = 0;
        for (const json& l : a.trace) pans += l["type"] == "pan" && l["action"] == "end";
        EXPECT_EQ(pans, 1) << "only the shown level's camera pans";
        EXPECT_DOUBLE_EQ(a.damageTotalMoney, MoneyOfCars(a));
        EXPECT_GT(a.damageTotalMoney, 0);
    }
}

TEST_F(CrashArena, TheCrashSamplePlaysThroughToo) {
    const Attempt a = Play("crash_sample", 3, "sample");
    ASSERT_EQ(a.finalState, State::COMPLETE);
    EXPECT_EQ(States(a), (std::vector<std::string>{"MENU", "PLAYING", "INITIAL_CRASH", "CRASH_ENDING", "COMPLETE"}));
    EXPECT_NE(First(a, "hub", "event", "onBombExploded"), nullptr);
    EXPECT_DOUBLE_EQ(a.damageTotalMoney, MoneyOfCars(a));
}

}  // namespace
