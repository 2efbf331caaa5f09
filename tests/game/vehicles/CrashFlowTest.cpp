/*
 * Steps a real Runtime frame by frame and checks how crash monitoring and resettable objects
 * follow the game's event hub. The crash tests raise hub events by hand, in the order reset,
 * gameplay, initial crash, and then run frames until the static hub state changes or a set time
 * has passed. Quiet time is measured in game time, which runs slower than real time during slow
 * motion. The other tests cover objects that react to a touch, a reset, a lost target or damage,
 * and they mostly need frames to run before the result can be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameEvents.h"
#include "game/vehicles/BreakObject.h"
#include "game/vehicles/CrashManager.h"
#include "game/vehicles/DestroyOnReset.h"
#include "game/vehicles/HoverAbove.h"
#include "game/vehicles/TriggerPhysicsObject.h"

namespace {

using State = GameEvents::State;

// A new fixture object, and with it a new Runtime, is built for each test. The hub's state is
// static and not part of the fixture, so the crash tests begin by entering reset and gameplay.
class CrashFlow : public ::testing::Test {
protected:
    engine::Runtime rt;

    // Runs frames until the hub reaches `state` (or the limit); returns the game time that
    // passed meanwhile.
    double GameTimeUntil(State target, int limit = 2000) {
        double game = 0;
        // Running into the limit also returns a sum, so a caller that depends on the state must
        // check it. At 60 frames a second, 2000 frames are about 33 real seconds.
        for (int i = 0; i < limit && GameEvents::state != target; ++i) {
            rt.Frame();
            game += engine::Time::deltaTime();
        }
        return game;
    }
    // Three seconds of game time, counted frame by frame in 32-bit floats: the frame that
    // reaches them, or the one after when the sum falls a hair short.
    static void ExpectQuietTime(double game) {
        // The 1e-4 absorbs rounding. The upper bound allows one extra frame at full speed, 1/60,
        // because the slow motion is over well before the count reaches three seconds.
        EXPECT_GE(game, 3.0 - 1e-4);
        EXPECT_LE(game, 3.0 + 1.0 / 60 + 1e-4);
    }
};

TEST_F(CrashFlow, CrashEndsAfterTheQuietTimeInGameTimeAlsoInSlowMotion) {
    auto* go = engine::GameObject::Create("CrashManager");
    auto* monitor = go->AddComponent<CrashManager>();
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    rt.Frame();
    GameEvents::EnterInitialCrash();  // slow motion 0.2 for 3 real seconds
    const double real0 = engine::Time::realtimeSinceStartup();
    const double game = GameTimeUntil(State::CRASH_ENDING);
    ASSERT_EQ(GameEvents::state, State::CRASH_ENDING);
    ExpectQuietTime(game);
    // 0.6 game seconds pass in the 3 slow real seconds; the other 2.4 at full speed.
    EXPECT_NEAR(engine::Time::realtimeSinceStartup() - real0, 5.4, 2.0 / 60);
    EXPECT_TRUE(monitor->hasCalledEndEvent);
}

TEST_F(CrashFlow, EveryBlastRestartsTheQuietTimeAndTheEndingIsRaisedOnce) {
    auto* go = engine::GameObject::Create("CrashManager");
    go->AddComponent<CrashManager>();
    int endings = 0;
    GameEvents::onCrashEnding.Add([&] { ++endings; });
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    rt.RunFor(4);  // past the slow motion; 0.6 + 1 game seconds of quiet so far
    ASSERT_EQ(GameEvents::state, State::INITIAL_CRASH);
    GameEvents::EnterBombExploded();
    // The sum starts again at the blast. If the earlier 1.6 seconds still counted, the ending
    // would come after only 1.4 more and fail the lower bound of 3.
    const double game = GameTimeUntil(State::CRASH_ENDING);
    ExpectQuietTime(game);
    // Five seconds is longer than the quiet time, so a monitor that kept counting after the ending
    // would raise a second one here.
    rt.RunFor(5);
    EXPECT_EQ(endings, 1);
}

TEST_F(CrashFlow, NoEndingBeforeTheInitialCrashAndAResetStartsOver) {
    auto* go = engine::GameObject::Create("CrashManager");
    auto* monitor = go->AddComponent<CrashManager>();
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    // Longer than the three quiet seconds, so a count that started with gameplay instead of with
    // the crash would already have ended it.
    rt.RunFor(5);
    EXPECT_EQ(GameEvents::state, State::PLAYING);
    EXPECT_FALSE(monitor->isMonitoringCrashEnd);

    GameEvents::EnterInitialCrash();
    // Two real seconds at a speed of 0.2 are 0.4 game seconds, so the reset interrupts a count
    // that is under way.
    rt.RunFor(2);
    GameEvents::EnterReset(true);
    EXPECT_FALSE(monitor->isMonitoringCrashEnd);
    EXPECT_EQ(monitor->idleTime, 0);
    // Long enough for a count that survived the reset to finish, which would move the state away
    // from MENU.
    rt.RunFor(10);
    EXPECT_EQ(GameEvents::state, State::MENU);
}

// A crate on a static floor, asleep (kinematic, trigger on, solid box off).
struct Crate {
    engine::GameObject* go;
    TriggerPhysicsObject* prop;
    engine::BoxCollider* solid;
};
Crate MakeCrate(const engine::Vector3& at) {
    auto* go = engine::GameObject::Create("Crate");
    go->transform()->SetPosition(at);
    // The body and the solid box go on before the prop, which has sorted the solid box and its own
    // trigger box into separate lists by the time this function returns.
    go->AddComponent<engine::Rigidbody>();
    auto* solid = go->AddComponent<engine::BoxCollider>();
    auto* prop = go->AddComponent<TriggerPhysicsObject>();
    return {go, prop, solid};
}

TEST_F(CrashFlow, PropsSleepUntilACarTouchesThemAndGoBackOnReset) {
    auto* floor = engine::GameObject::Create("Floor");
    // The box is one unit thick and centred at -0.5, so the surface that the crate lands on is at
    // y = 0.
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
    Crate crate = MakeCrate({0, 3, 0});
    ASSERT_EQ(crate.prop->triggers.size(), 1u);  // the added 1.5-unit trigger box
    ASSERT_EQ(crate.prop->colliders.size(), 1u);
    rt.RunFor(1);
    EXPECT_NEAR(crate.go->transform()->position().y, 3, 1e-4) << "asleep: it floats where placed";
    EXPECT_FALSE(crate.solid->enabled());

    // A ball on the default layer passes through without waking it.
    auto* ball = engine::GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 3, -3});
    ball->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
    ball->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    // At 6 units a second for 1.5 seconds the ball travels 9 units, from z = -3 through the crate
    // at 0 and out to about 6. Gravity is off, so it stays at the crate's height.
    ball->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 6});
    rt.RunFor(1.5);
    EXPECT_FALSE(crate.solid->enabled());

    // The same on the car layer wakes it: it falls to the floor.
    ball->transform()->SetPosition({0, 3, -3});
    // Both the transform and the body are put back. The velocity is not set again, so the ball
    // makes the same pass and only its layer differs.
    ball->GetComponent<engine::Rigidbody>()->SetPosition({0, 3, -3});
    ball->SetLayer(TriggerPhysicsObject::kWakeLayer);
    rt.RunFor(3);
    EXPECT_TRUE(crate.solid->enabled());
    EXPECT_LT(crate.go->transform()->position().y, 1);

    // No frame runs between the reset and the checks, so the crate has to be back in place and
    // asleep when the call returns.
    GameEvents::EnterReset(true);
    EXPECT_NEAR(crate.go->transform()->position().y, 3, 1e-4);
    EXPECT_FALSE(crate.solid->enabled());
    EXPECT_TRUE(crate.go->GetComponent<engine::Rigidbody>()->isKinematic());
}

TEST_F(CrashFlow, ResetRemovesTemporaryObjectsAndLabelsLoseTheirTarget) {
    auto* debris = engine::GameObject::Create("Debris");
    debris->AddComponent<DestroyOnReset>();
    auto* car = engine::GameObject::Create("Car");
    car->transform()->SetPosition({2, 1, 3});
    auto* bubble = engine::GameObject::Create("Bubble");
    auto* hover = bubble->AddComponent<HoverAbove>();
    hover->target = car->transform();
    hover->height = 2.5f;
    rt.Frame();
    EXPECT_EQ(bubble->transform()->position(), engine::Vector3(2, 3.5f, 3));

    // These references turn false once their object is destroyed, so they can be tested after the
    // frames below, when a raw pointer could no longer be used.
    engine::Ref<engine::GameObject> debrisRef(debris), bubbleRef(bubble);
    GameEvents::EnterReset(true);
    engine::Object::Destroy(car);
    rt.Frames(2);
    EXPECT_FALSE(debrisRef);
    EXPECT_FALSE(bubbleRef);
}

TEST_F(CrashFlow, BreakableTakesFortyPerKnockAndLeavesItsBrokenVersion) {
    auto* broken = engine::GameObject::Create("Broken pole");
    broken->SetActive(false);  // a template: inactive, copied on break
    auto* pole = engine::GameObject::Create("Pole");
    pole->transform()->SetPosition({1, 0, 1});
    auto* b = pole->AddComponent<BreakObject>();
    b->health = 100;
    b->destroyed_ob = broken;
    engine::Ref<engine::GameObject> poleRef(pole);
    b->GetBulletDamage(BreakObject::kContactDamage);
    b->GetBulletDamage(BreakObject::kContactDamage);
    // Two knocks take 100 to 20, which the pole survives. The third would bring it to -20 and
    // breaks it.
    EXPECT_FLOAT_EQ(b->health, 20);
    rt.Frame();
    EXPECT_TRUE(poleRef);
    b->GetBulletDamage(BreakObject::kContactDamage);
    b->GetBulletDamage(BreakObject::kContactDamage);  // a second knock in the same frame: one copy
    rt.Frame();
    EXPECT_FALSE(poleRef);
    int copies = 0;
    // The template is a root object with the same name, so it is left out by pointer. The name is
    // matched by prefix only, which still finds a copy whose name has a suffix.
    for (auto* go : engine::Runtime::Current().activeScene()->GetRootGameObjects())
        if (go->name().rfind("Broken pole", 0) == 0 && go != broken) {
            ++copies;
            EXPECT_EQ(go->transform()->position(), engine::Vector3(1, 0, 1));
        }
    EXPECT_EQ(copies, 1);
}

}  // namespace
