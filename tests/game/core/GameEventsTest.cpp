/*
 * Drives the game's event hub through its states and checks what the raises do to the state, the
 * subscribers, the time scale and the trace. The hub is static, so its state and subscriber lists
 * are shared, and they start afresh with each engine runtime, one per fixture test. Guarded raises
 * look at the current state first, so many tests reset and enter gameplay to reach a known one.
 * Delayed effects, such as arming the bomb or ending slow motion, are reached by stepping frames,
 * 60 to a real second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/cameras/CameraManager.h"
#include "game/core/GameEvents.h"
#include "game/vehicles/TriggerPhysicsObject.h"

namespace {

using State = GameEvents::State;

class GameEventsTest : public ::testing::Test {
protected:
    engine::Runtime rt;
    int resets = 0, bombReady = 0, initialCrash = 0, fails = 0;

    void SetUp() override {
        // The callbacks hold a pointer to this fixture and are not removed by hand. A new runtime
        // starts with fresh lists, so they do not reach into the next test.
        GameEvents::onReset.Add([this] { ++resets; });
        GameEvents::onBombReady.Add([this] { ++bombReady; });
        GameEvents::onInitialCrash.Add([this] { ++initialCrash; });
        GameEvents::onTrafficStopLevelFail.Add([this] { ++fails; });
        engine::Trace::StartCapture();
    }
    void TearDown() override {
        engine::Trace::StopCapture();
    }
    std::vector<nlohmann::json> Lines(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == type) out.push_back(l);
        return out;
    }
};

TEST_F(GameEventsTest, ResetGuardAndForce) {
    EXPECT_EQ(GameEvents::state, State::INIT);
    GameEvents::EnterReset(false);  // the first reset of the process
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(GameEvents::state, State::MENU);

    // The scale of 0.5 serves as a marker: a skipped reset must leave it, while the forced one
    // below puts back 1 and the 0.02 s physics step.
    engine::Time::SetTimeScale(0.5f);
    GameEvents::EnterReset(false);  // already in MENU: no effect at all
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);

    GameEvents::EnterReset(true);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
}

TEST_F(GameEventsTest, PropsAreBackBeforeAnySubscriberSeesTheReset) {
    auto* prop = engine::GameObject::Create("Crate");
    prop->AddComponent<engine::Rigidbody>();
    prop->transform()->SetPosition({1, 0, 2});
    prop->AddComponent<TriggerPhysicsObject>();
    rt.Frame();  // the prop stores where it started
    prop->transform()->SetPosition({5, 3, 2});
    engine::Vector3 seen;
    // The position is read inside the callback, because a look after EnterReset returns could not
    // tell whether the prop moved back before or after the subscribers ran.
    GameEvents::onReset.Add([&] { seen = prop->transform()->position(); });
    GameEvents::EnterReset(true);
    EXPECT_EQ(seen, engine::Vector3(1, 0, 2));
}

TEST_F(GameEventsTest, GuardedRaisesFireOncePerStateChange) {
    struct Case {
        const char* name;
        void (*raise)();
        engine::Event<>* event;
        State to;
    };
    const Case cases[] = {
        {"EnterGameplay", &GameEvents::EnterGameplay, &GameEvents::onEnterGameplay, State::PLAYING},
        {"EnterCrashEnding", &GameEvents::EnterCrashEnding, &GameEvents::onCrashEnding, State::CRASH_ENDING},
        {"EnterFinalCameraPanComplete", &GameEvents::EnterFinalCameraPanComplete,
         &GameEvents::onFinalCameraPanComplete, State::COMPLETE},
        {"EnterRoadRagePlayerCrash", &GameEvents::EnterRoadRagePlayerCrash,
         &GameEvents::onRoadRagePlayerCrash, State::INITIAL_CRASH},
        {"EnterTrafficStopLevelComplete", &GameEvents::EnterTrafficStopLevelComplete,
         &GameEvents::onTrafficStopLevelComplete, State::COMPLETE},
    };
    for (const auto& c : cases) {
        // Forced, so each case starts from MENU and does not inherit the state the previous one
        // ended in.
        GameEvents::EnterReset(true);
        int raised = 0;
        auto sub = c.event->Add([&] { ++raised; });
        c.raise();
        c.raise();
        EXPECT_EQ(raised, 1) << c.name;
        EXPECT_EQ(GameEvents::state, c.to) << c.name;
        // The callback refers to raised, which ends with this pass, so it has to leave the list
        // first.
        c.event->Remove(sub);
    }
}

TEST_F(GameEventsTest, UnguardedRaisesFireEveryTime) {
    int loaded = 0, exploded = 0;
    GameEvents::onLevelLoaded.Add([&] { ++loaded; });
    GameEvents::onBombExploded.Add([&] { ++exploded; });
    GameEvents::EnterLevelLoaded();
    GameEvents::EnterLevelLoaded();
    GameEvents::EnterBombExploded();
    GameEvents::EnterBombExploded();
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(exploded, 2);
    EXPECT_EQ(GameEvents::state, State::INIT);
}

TEST_F(GameEventsTest, InitialCrashSlowMotionCameraAndBombReady) {
    auto* cameras = engine::GameObject::Create("Cameras");
    auto* manager = cameras->AddComponent<CameraManager>();
    manager->cameras = {{"Car", {}}, {"Crash", {}}};
    GameEvents::EnterReset(false);
    GameEvents::EnterGameplay();
    rt.Frame();
    GameEvents::EnterInitialCrash();
    EXPECT_EQ(GameEvents::state, State::INITIAL_CRASH);
    EXPECT_EQ(initialCrash, 1);
    // Slow motion scales the physics step along with time, 0.02 * 0.2 = 0.004, which keeps the
    // number of steps per real second the same.
    EXPECT_EQ(engine::Time::timeScale(), 0.2f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.004f);
    auto switches = Lines("camera");
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]["id"], "Crash");
    EXPECT_EQ(switches[0]["blend"], 0.5);

    GameEvents::EnterInitialCrash();  // same attempt: nothing more
    EXPECT_EQ(initialCrash, 1);

    const double gameStart = engine::Time::timeAsDouble();
    // A frame lasts 1/60 s of real time, so 59 is one short of a second. The later 119 + 1 bring
    // the total to 180 frames, or 3 s.
    rt.Frames(59);
    EXPECT_EQ(bombReady, 0);
    rt.Frame();  // 1 real second after the crash
    EXPECT_EQ(bombReady, 1);
    rt.Frames(119);
    EXPECT_EQ(engine::Time::timeScale(), 0.2f);  // still slow after 2.98 s
    rt.Frame();                                  // 3 real seconds: restored
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
    // Three real seconds of slow motion advanced game time by 0.6 s.
    EXPECT_NEAR(engine::Time::timeAsDouble() - gameStart, 0.6, 1e-6);
    // Two more seconds would reveal a second arming if the repeated EnterInitialCrash above had
    // scheduled one.
    rt.RunFor(2.0);
    EXPECT_EQ(bombReady, 1);  // a single arming
}

TEST_F(GameEventsTest, ResetWithinTheSecondCancelsBombReady) {
    // Frames between the crash and the reset; 0 is the crash's own frame, before the
    // scheduler's next update has taken the arming among its pending calls.
    for (int framesBeforeReset : {30, 0}) {
        bombReady = 0;
        GameEvents::EnterReset(true);
        GameEvents::EnterGameplay();
        rt.Frame();
        GameEvents::EnterInitialCrash();
        rt.Frames(framesBeforeReset);
        GameEvents::EnterReset(false);
        // The reset ends slow motion at once, without waiting for the three seconds to pass.
        EXPECT_EQ(engine::Time::timeScale(), 1.f) << framesBeforeReset;
        rt.RunFor(5.0);
        EXPECT_EQ(bombReady, 0) << framesBeforeReset;
        // A new attempt arms again.
        GameEvents::EnterGameplay();
        GameEvents::EnterInitialCrash();
        rt.RunFor(1.1);
        EXPECT_EQ(bombReady, 1) << framesBeforeReset;
    }
}

TEST_F(GameEventsTest, SlowMotionIsNotCountedTheFirstRestoreEndsIt) {
    rt.Frame();
    // Counted from here in real seconds, this restore is due at 3. The bomb's call at 1 is due at
    // 2, and the last call, made at 2 for five seconds, would be due at 7. The restore at 3 still
    // sets the scale to 1, cutting that last slow motion four seconds short.
    GameEvents::SetSlowMo(3.f, 0.2f);  // the initial crash
    rt.Frames(60);
    GameEvents::SetSlowMo(1.f, 0.1f);  // the bomb, 1 s later, overwrites at once
    EXPECT_EQ(engine::Time::timeScale(), 0.1f);
    rt.Frames(60);  // the bomb's restore
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    GameEvents::SetSlowMo(5.f, 0.5f);
    rt.Frames(60);  // the crash's 3 s restore comes first
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(GameEventsTest, TrafficStopCrashFailsOnceFourSecondsLater) {
    GameEvents::EnterReset(false);
    GameEvents::EnterGameplay();
    rt.Frame();
    int crashed = 0;
    GameEvents::onTrafficStopCarCrashed.Add([&](TrafficStopAICar*) { ++crashed; });
    // The first call moves the state to COMPLETE, which blocks the second. Null is enough here
    // because the subscriber ignores the car.
    GameEvents::EnterTrafficStopCarCrashed(nullptr);
    GameEvents::EnterTrafficStopCarCrashed(nullptr);  // second car of the same attempt
    EXPECT_EQ(crashed, 1);
    EXPECT_EQ(GameEvents::state, State::COMPLETE);
    rt.Frames(239);
    EXPECT_EQ(fails, 0);
    rt.Frame();
    EXPECT_EQ(fails, 1);  // raised although the state is already COMPLETE
    rt.RunFor(5.0);
    EXPECT_EQ(fails, 1);

    // After the level was completed a crash does nothing.
    GameEvents::EnterReset(false);
    // COMPLETE is now reached by finishing the level, so the crash finds its guard closed: no
    // event is raised and no fail is scheduled.
    GameEvents::EnterTrafficStopLevelComplete();
    GameEvents::EnterTrafficStopCarCrashed(nullptr);
    rt.RunFor(5.0);
    EXPECT_EQ(crashed, 1);
    EXPECT_EQ(fails, 1);
}

TEST_F(GameEventsTest, RaceWonAfterTheCrashIgnoresTheLaterFail) {
    std::vector<GameEvents::FinishState> results;
    GameEvents::onRoadRageFinished.Add([&](GameEvents::FinishState s) { results.push_back(s); });
    GameEvents::EnterReset(false);
    GameEvents::EnterGameplay();
    // The player's crash leaves INITIAL_CRASH, from which the race can still be finished. The
    // first result decides it, and the FAIL that follows the WIN is dropped.
    GameEvents::EnterRoadRagePlayerCrash();
    GameEvents::EnterRoadRageFinished(GameEvents::FinishState::WIN);
    GameEvents::EnterRoadRageFinished(GameEvents::FinishState::FAIL);
    EXPECT_EQ(results, std::vector<GameEvents::FinishState>{GameEvents::FinishState::WIN});
}

TEST_F(GameEventsTest, TraceShowsEventsStatesAndTimeScale) {
    // Moves to frame 1, the base for the frame number checked below: 1 + 60 = 61.
    rt.Frame();
    GameEvents::EnterReset(false);
    GameEvents::state = State::MENU;  // a direct write that changes nothing is not a state change
    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    // One second reaches the bomb's arming but not the three-second restore, so no third
    // time_scale line appears.
    rt.RunFor(1.0);
    GameEvents::EnterRoadRagePlayerPositionChange(3);

    std::vector<std::string> events;
    for (const auto& l : Lines("hub")) events.push_back(l["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"onReset", "onEnterGameplay", "onInitialCrash", "onBombReady",
                                                "onRoadRagePlayerPositionChange"}));
    EXPECT_EQ(Lines("hub").back()["position"], 3);
    EXPECT_EQ(Lines("hub")[3]["frame"], 61);  // bomb ready one real second after frame 1

    auto states = Lines("state");
    // INIT to MENU, MENU to PLAYING and PLAYING to INITIAL_CRASH; writing MENU over MENU adds no
    // line.
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0]["from"], "INIT");
    EXPECT_EQ(states[0]["to"], "MENU");
    EXPECT_EQ(states[2]["to"], "INITIAL_CRASH");

    auto scales = Lines("time_scale");
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_EQ(scales[0]["reason"], "reset");
    EXPECT_EQ(scales[1]["reason"], "slow_mo");
    EXPECT_FLOAT_EQ(scales[1]["scale"].get<float>(), 0.2f);
    EXPECT_FLOAT_EQ(scales[1]["fixed_step"].get<float>(), 0.004f);
}

TEST(GameEventsRuntime, AFreshRuntimeStartsInInitWithEmptyLists) {
    int stale = 0;
    {
        engine::Runtime rt;
        // Stays subscribed when the runtime ends, so the last reset would count it again if the
        // lists outlived their runtime.
        GameEvents::onReset.Add([&] { ++stale; });
        GameEvents::EnterReset(false);
        EXPECT_EQ(stale, 1);
    }
    engine::Runtime rt;
    EXPECT_EQ(GameEvents::state, State::INIT);
    EXPECT_EQ(GameEvents::onReset.size(), 1u);  // only the trigger reset
    GameEvents::EnterReset(false);
    EXPECT_EQ(stale, 1);
}

}  // namespace

namespace {
// What a traffic car, a money label or an effect does: subscribes to the hub for its life.
struct CrashListener : engine::Behaviour {
    int crashes = 0, resets = 0;
    // Subscribing through the component ties the callbacks to its lifetime: destroying the object
    // takes all three off the hub's lists without explicit removal.
    void Awake() override {
        Subscribe(GameEvents::onCarCrash, [this](const CarDestructionCrashEvent&) { ++crashes; });
        Subscribe(GameEvents::onReset, &CrashListener::OnReset);
        Subscribe(GameEvents::onCrashEnding, [this] { ++crashes; });
    }
    void OnReset() { ++resets; }
};
}  // namespace

TEST_F(GameEventsTest, TenThousandShortLivedSubscribersLeaveTheHubsListsAsTheyWere) {
    // The lists need not be empty here: onReset already has the fixture's counter and the trigger
    // reset. Sizes are therefore compared with these starting values.
    const size_t crash = GameEvents::onCarCrash.size(), reset = GameEvents::onReset.size(),
                 ending = GameEvents::onCrashEnding.size();
    engine::Ref<CrashListener> survivor = engine::GameObject::Create("survivor")->AddComponent<CrashListener>();
    for (int i = 0; i < 10000; ++i) {
        auto* car = engine::GameObject::Create("traffic car")->AddComponent<CrashListener>();
        // Raised at 0, 1000 and so on up to 9000: ten times, the count the survivor must show.
        if (i % 1000 == 0) GameEvents::onReset.Invoke();  // raises in between change nothing
        engine::Object::Destroy(car->gameObject());
        if (i % 100 == 0) rt.Frame();
    }
    // The last frame inside the loop ran at 9900, so the 99 cars created after it are still to be
    // cleared.
    rt.Frame();
    EXPECT_EQ(GameEvents::onCarCrash.size(), crash + 1);
    EXPECT_EQ(GameEvents::onReset.size(), reset + 1);
    EXPECT_EQ(GameEvents::onCrashEnding.size(), ending + 1);
    ASSERT_TRUE(survivor);
    EXPECT_EQ(survivor->resets, 10);
    // No frame follows, so the subscription has to be gone as soon as this call returns.
    engine::Object::DestroyImmediate(survivor->gameObject());
    EXPECT_EQ(GameEvents::onReset.size(), reset);
}
