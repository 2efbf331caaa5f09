/*
 * Checks the traffic from the upgrade level down to single cars: how the manager tunes its lanes,
 * when lanes spawn, stop and prewarm, how traffic cars drive after a crash, and what the triggers
 * at the road end and the fail line do. Most tests build a manager with lanes, override a few lane
 * values, enter the phases through GameEvents and step the runtime. Timing is checked by sampling
 * shortly before and after the expected moment. Spawns are read from the trace or from the lane's
 * own count.
 */
#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/GameEvents.h"
#include "game/economy/Upgrade.h"
#include "game/vehicles/AICar.h"
#include "game/vehicles/CarDestroyer.h"
#include "game/vehicles/CarSpawner.h"
#include "game/vehicles/PlayerCar.h"
#include "game/vehicles/TrafficManager.h"
#include "game/vehicles/TriggerFail.h"
#include "tests/game/vehicles/TrafficFixture.h"

namespace traffictest {
namespace {

using State = GameEvents::State;

// Holds the upgrade, manager and lanes that the latest Build() made; tests that need no lanes
// leave them unset.
class TrafficTest : public ArenaTest {
protected:
    Upgrade* traffic = nullptr;
    TrafficManager* manager = nullptr;
    // Build() appends to this list, so a test that builds repeatedly has to clear it first.
    std::vector<CarSpawner*> spawners;

    // A manager with its traffic upgrade (maximum level 10) and `n` spawners in a row.
    void Build(int n, int upgradeLevel) {
        auto* up = GameObject::Create("traffic");
        // Inactive until the id and maximum level are set, so the upgrade does not wake half
        // configured.
        up->SetActive(false);
        traffic = up->AddComponent<Upgrade>();
        traffic->id = "traffic";
        traffic->maxLevel = 10;
        up->SetActive(true);
        traffic->level = upgradeLevel;
        traffic->Save();  // every reset reads the stored level
        auto* go = GameObject::Create("Traffic");
        // The manager likewise wakes only when its upgrade and car list are in place.
        go->SetActive(false);
        manager = go->AddComponent<TrafficManager>();
        manager->upgrade = traffic;
        manager->cars = {MakePrototype("Sedan")};
        go->SetActive(true);
        for (int i = 0; i < n; ++i) {
            auto* s = GameObject::Create("Lane " + std::to_string(i));
            // Lanes lie 4 units apart and cars are 1.8 wide, so neighbours do not touch.
            s->transform()->SetPosition({float(i) * 4, 0.6f, 0});
            spawners.push_back(s->AddComponent<CarSpawner>());
            // Lanes join after the manager has been activated, so they get their tuning from a
            // later refresh or reset.
            manager->carSpawners.emplace_back(spawners.back());
        }
    }
    // Replaces the templates of every lane, so a test decides exactly which cars can appear.
    void GiveTemplates(std::vector<CarData*> cars) {
        for (auto* s : spawners) {
            s->carTemplates.clear();
            for (auto* c : cars) s->carTemplates.emplace_back(c);
        }
    }
};

TEST_F(TrafficTest, DensityFollowsTheUpgradeAndSharesTheCapBetweenLanes) {
    struct Case {
        // The interval falls linearly from 4 to 1 second: at level 5 it is 4 - 3 x 0.5 = 2.5.
        int level;
        float interval;
    } cases[] = {{0, 4.f}, {5, 2.5f}, {10, 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Without this the loop below would also check the lanes of earlier levels, whose objects
        // stay in the scene.
        spawners.clear();
        Build(3, c.level);
        manager->RefreshUpgrade();
        for (size_t i = 0; i < spawners.size(); ++i) {
            // The share is rounded down: 40 / 3 gives 13, so three lanes hold 39 cars at most.
            EXPECT_EQ(spawners[i]->maxCars, 13) << "40 cars over 3 lanes";
            EXPECT_FLOAT_EQ(spawners[i]->frequency, c.interval);
            EXPECT_FLOAT_EQ(spawners[i]->startFrequency, c.interval);
            // Odd lanes start half an interval late, so neighbours do not spawn in step; at level
            // 0 lane 1 waits 2 seconds.
            EXPECT_FLOAT_EQ(spawners[i]->initialDelay, i % 2 ? c.interval / 2 : 0.f);
            // Only the range is checked, as the speed within it is not fixed.
            EXPECT_GE(spawners[i]->carSpeed, 6.f);
            EXPECT_LE(spawners[i]->carSpeed, 12.f);
        }
    }
    // Buying a level re-tunes at once.
    traffic->level = 0;
    // These lanes come from the last round, at level 10 with an interval of 1, so reaching 4 shows
    // that the event alone re-tunes them.
    traffic->onBuyUpgrade.Invoke();
    EXPECT_FLOAT_EQ(spawners[0]->frequency, 4.f);
}

TEST_F(TrafficTest, ALaneSpawnsAtItsIntervalUpToItsCap) {
    Build(1, 0);
    CarSpawner* lane = spawners[0];
    GiveTemplates({MakePrototype("Sedan")});
    lane->maxCars = 3;
    lane->frequency = 1;
    GameEvents::EnterReset(true);
    std::vector<double> times;
    // 600 frames are 10 seconds, while three spawns a second apart need little more than 2; the
    // rest of the time tests the cap.
    for (int f = 0; f < 600; ++f) {
        const size_t before = Lines("spawn").size();
        rt.Frame();
        if (Lines("spawn").size() > before) times.push_back(Time::timeAsDouble());
    }
    ASSERT_EQ(times.size(), 3u) << "the cap holds: cars only leave at the road end or on reset";
    // Spawns can only fall on frames, so the gap may be off by up to a frame and a half.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0, 1.5 / 60);
    EXPECT_EQ(lane->liveCars(), 3);

    // The reset removes them and frees the lane.
    GameEvents::EnterReset(true);
    // The removal is checked after a frame, not straight after the reset call.
    rt.Frame();
    EXPECT_EQ(lane->liveCars(), 0);
    rt.RunFor(1.2);
    EXPECT_GE(lane->liveCars(), 1);
}

TEST_F(TrafficTest, AfterTheLaunchEveryPointNineSecondsAndTrucksLeaveAGap) {
    Build(1, 0);
    CarSpawner* lane = spawners[0];
    lane->maxCars = 100;
    // Both are set because the start interval is the one the lane returns to after a truck.
    lane->frequency = lane->startFrequency = 4;
    // MakePrototype builds the same car under any name, so the name is all that can mark this one
    // as a truck.
    GiveTemplates({MakePrototype("Truck")});
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    GameEvents::EnterSlingshotLaunch();
    EXPECT_FLOAT_EQ(lane->frequency, 0.9f);
    // The next spawn is a truck: 0.9 + 0.2, back to the start interval 2.2 real seconds later.
    lane->maxCars = 1;  // the truck holds the only slot: no further spawns meanwhile
    // Spawned by hand, so the moment from which the 2.2 seconds run is known exactly.
    lane->SpawnCar();
    EXPECT_FLOAT_EQ(lane->frequency, 1.1f);
    // Samples at 2.1 and 2.3 seconds, either side of the return to the start interval.
    rt.RunFor(2.1);
    EXPECT_FLOAT_EQ(lane->frequency, 1.1f);
    rt.RunFor(0.2);
    EXPECT_FLOAT_EQ(lane->frequency, 4.f);
}

TEST_F(TrafficTest, SpawningStopsSomeRealSecondsAfterTheInitialCrash) {
    struct Case {
        // At level 5 the delay is 2 + 6 x 0.5 = 5 seconds.
        int level;
        double stop;  // real seconds: lerp(2, 8, level / 10)
    } cases[] = {{0, 2}, {5, 5}, {10, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        spawners.clear();
        Build(1, c.level);
        CarSpawner* lane = spawners[0];
        GameEvents::EnterReset(true);
        GameEvents::EnterGameplay();
        GameEvents::EnterInitialCrash();  // slow motion does not stretch the delay
        // The lane must still be active 0.1 seconds before the stop and inactive 0.1 seconds after
        // it.
        rt.RunFor(c.stop - 0.1);
        EXPECT_TRUE(lane->isActive);
        rt.RunFor(0.2);
        EXPECT_FALSE(lane->isActive);
        GameEvents::EnterReset(true);
        // The reset reactivates the lane at once, without a frame in between.
        EXPECT_TRUE(lane->isActive);
    }
}

TEST_F(TrafficTest, AResetBeforeTheStopKeepsTheNextAttemptsTraffic) {
    Build(1, 0);
    CarSpawner* lane = spawners[0];
    GameEvents::EnterReset(true);
    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    // At level 0 the stop is due after 2 seconds, so the reset comes while it is still pending.
    rt.RunFor(1);
    GameEvents::EnterReset(true);
    // Runs to 4 seconds after the crash, well past the old stop; had the reset not cancelled it,
    // the lane would now be inactive.
    rt.RunFor(3);
    EXPECT_TRUE(lane->isActive) << "the stop belonged to the attempt that was reset";
}

TEST_F(TrafficTest, LevelLoadPrewarmsTheRoadWithTheSharedList) {
    Build(2, 0);
    // Set before the expected counts are taken, since they depend on the road length.
    for (auto* s : spawners) s->distanceToRoadEnd = 50;
    manager->RefreshUpgrade();
    // 50 units of road at speed v and interval 4: ceil(50 / (4 v + 2)) cars.
    std::vector<int> expected;
    // Speeds differ per lane, so each count is computed separately: speed 6 gives ceil(50 / 26) =
    // 2 cars, speed 12 gives ceil(50 / 50) = 1.
    for (auto* s : spawners) expected.push_back(s->PreWarmCount());
    for (auto* s : spawners) s->carTemplates = manager->cars;
    for (auto* s : spawners) s->PreWarm();
    for (size_t i = 0; i < spawners.size(); ++i) {
        EXPECT_EQ(spawners[i]->liveCars(), expected[i]);
        EXPECT_EQ(expected[i], int(std::ceil(50 / (spawners[i]->carSpeed * 4 + 2))));
        // The last one stands ahead of the spawner by (count - 1) spacings plus the head start.
        AICar* last = spawners[i]->spawnedCars.back().get();
        // Lane 0 has no initial delay and so no head start; lane 1 waits 2 seconds, which at speed
        // 6 puts its cars 12 units further on.
        const float ahead = last->transform()->position().z - spawners[i]->transform()->position().z;
        EXPECT_NEAR(ahead, spawners[i]->PreWarmSpacing() * float(expected[i] - 1) +
                               spawners[i]->initialDelay * spawners[i]->carSpeed,
                    1e-3);
    }
    // No frame has run in this test, so every recorded spawn must come from the prewarming.
    for (auto& l : Lines("spawn")) EXPECT_TRUE(l["prewarm"].get<bool>());
}

TEST_F(TrafficTest, TrafficFloorsItAfterTheCrashAndBrakesWhenDamagedOrEnding) {
    Build(1, 0);
    GiveTemplates({MakePrototype("Sedan")});
    GameEvents::EnterReset(true);
    // Returns the car directly, so the test does not have to wait for the lane's interval.
    AICar* car = spawners[0]->SpawnCar();
    ASSERT_NE(car, nullptr);
    rt.Frame();
    EXPECT_FLOAT_EQ(car->controller->maxMotorTorque, 1500);
    EXPECT_EQ(car->controller->inputBraking, 0);

    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    rt.Frame();
    // The torque limit rises tenfold after the crash.
    EXPECT_FLOAT_EQ(car->controller->maxMotorTorque, 15000);
    EXPECT_EQ(car->controller->inputForward, 1);
    // The flag is set by hand in place of a real collision; the car must brake on it in the next
    // frame.
    car->destruction->hasTakenDamage = true;
    rt.Frame();
    EXPECT_EQ(car->controller->inputBraking, 1);

    // Cleared so that the braking checked next can only come from the crash ending.
    car->destruction->hasTakenDamage = false;
    GameEvents::EnterCrashEnding();
    rt.Frame();
    EXPECT_FLOAT_EQ(car->controller->maxMotorTorque, 0);
    EXPECT_EQ(car->controller->inputBraking, 1);
}

TEST_F(TrafficTest, RoadEndsRemoveWholeCarsAndHoldWrecks) {
    Build(1, 0);
    GiveTemplates({MakePrototype("Sedan")});
    auto* end = GameObject::Create("Road end");
    end->transform()->SetPosition({0, 1, 30});
    auto* box = end->AddComponent<BoxCollider>();
    box->size = {10, 4, 2};
    // A trigger does not block, so any stopping or removal here is the work of CarDestroyer.
    box->isTrigger = true;
    end->AddComponent<CarDestroyer>();
    GameEvents::EnterReset(true);
    // Must follow the reset, which switches lanes on again. SpawnCar() still works when called by
    // hand.
    spawners[0]->isActive = false;  // only the cars made here

    spawners[0]->carSpeed = 15;
    // At speed 15 the car would cover 45 units in 3 seconds, enough to reach the road end at z =
    // 30. The Ref turns false when the car is destroyed.
    Ref<AICar> whole(spawners[0]->SpawnCar());
    rt.RunFor(3);
    EXPECT_FALSE(whole) << "an undamaged car leaves the road";
    EXPECT_EQ(spawners[0]->liveCars(), 0);

    Ref<AICar> wreck(spawners[0]->SpawnCar());
    wreck->destruction->hasTakenDamage = true;
    // With its own drive at zero, the car moves only by the velocity given below.
    wreck->maxSpeed = 0;  // not driving on
    wreck->body->SetVelocity({0, 0, 15});
    rt.RunFor(3);
    ASSERT_TRUE(wreck);
    // Unchecked it could roll as far as z = 45; it has to be stopped near the road end instead.
    EXPECT_NEAR(wreck->transform()->position().z, 30, 3);
    EXPECT_LT(wreck->body->velocity().magnitude(), 1);
}

TEST_F(TrafficTest, TheFailTriggerOffersARetryOnlyWhenThePlayerStaysWhole) {
    int fails = 0;
    GameEvents::onEnterFailTrigger.Add([&] { ++fails; });
    auto* trigger = GameObject::Create("Fail");
    trigger->transform()->SetPosition({0, 1, 10});
    auto* box = trigger->AddComponent<BoxCollider>();
    box->size = {10, 4, 1};
    box->isTrigger = true;
    trigger->AddComponent<TriggerFail>();
    GameEvents::EnterReset(true);

    // At 10 units per second the car reaches the trigger at z = 10 in about a second. The crash
    // flag is set at 2 seconds, before the check that comes 4 seconds after entry, and the run
    // lasts 6 seconds to get past that check.
    auto run = [&](bool crash) {
        CarData* car = MakeCar("Player", nullptr, {0, 0.7f, 0});
        auto* player = car->gameObject()->AddComponent<PlayerCar>();
        car->carBody->SetVelocity({0, 0, 10});
        rt.RunFor(2);  // through the trigger
        if (crash) player->hasTakenDamage = true;
        rt.RunFor(4);
    };
    run(false);
    EXPECT_EQ(fails, 1);
    run(true);
    // The counter runs on across both cases, so an unchanged 1 means the second run raised
    // nothing.
    EXPECT_EQ(fails, 1) << "a crash within 4 s raises nothing";

    // A reset cancels a pending check.
    CarData* car = MakeCar("Player", nullptr, {0, 0.7f, 0});
    car->gameObject()->AddComponent<PlayerCar>();
    car->carBody->SetVelocity({0, 0, 10});
    rt.RunFor(2);
    // The car has entered the trigger but its check is still pending; the 4 seconds that follow
    // would have let it raise the event.
    GameEvents::EnterReset(true);
    rt.RunFor(4);
    EXPECT_EQ(fails, 1);
}

TEST_F(TrafficTest, ThePlayerCarNeverRisesFasterThanFour) {
    CarData* car = MakeCar("Player", nullptr, {0, 0.7f, 0});
    car->gameObject()->AddComponent<PlayerCar>();
    // Far above the vertical limit, with sideways speed that must survive it.
    car->carBody->SetVelocity({3, 25, 7});
    rt.Frames(2);
    EXPECT_LE(car->carBody->velocity().y, 4.f + 1e-3f);
    // Only the rise is capped. Scaling the whole velocity down to fit would cut x to about 0.5 and
    // fail here.
    EXPECT_NEAR(car->carBody->velocity().x, 3, 0.5);
}

}  // namespace
}  // namespace traffictest
