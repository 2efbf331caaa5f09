/*
 * Exercises the player's bomb and the sling launcher on the shared arena. Each test builds its
 * cars by hand, enters the game phases by calling GameEvents directly, queues pointer events and
 * then steps the runtime, since components act on events and input as frames run. The bomb tests
 * create the upgrade before the car, and both reset tests for the bomb add the car after the
 * reset.
 */
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/core/GameEvents.h"
#include "game/economy/Upgrade.h"
#include "game/economy/UpgradeManager.h"
#include "game/vehicles/CarBomb.h"
#include "game/vehicles/CarLauncher.h"
#include "game/vehicles/PlayerCar.h"
#include "game/vehicles/Slingshot.h"
#include "tests/game/vehicles/TrafficFixture.h"

namespace traffictest {
namespace {

using State = GameEvents::State;

class LaunchTest : public ArenaTest {
protected:
    // Null until Upgrades() has run, so a test must call that before it changes the level.
    Upgrade* bombUpgrade = nullptr;

    // The upgrade manager with a "bomb" upgrade (maximum level 10) at `level`.
    void Upgrades(int level) {
        auto* root = GameObject::Create("Upgrades");
        // Kept inactive while the parts are put together, so the id, the maximum level and the
        // manager's list are complete when the components wake.
        root->SetActive(false);
        auto* manager = root->AddComponent<UpgradeManager>();
        auto* go = GameObject::Create("bomb", root->transform());
        bombUpgrade = go->AddComponent<Upgrade>();
        bombUpgrade->id = "bomb";
        bombUpgrade->maxLevel = 10;
        manager->upgrades.emplace_back(bombUpgrade);
        root->SetActive(true);
        bombUpgrade->level = level;
        // Stores the level as well, because a later reset reads the stored value, not just the
        // field.
        bombUpgrade->Save();
        bombUpgrade->onBuyUpgrade.Invoke();
    }
    CarBomb* PlayerWithBomb(Vector3 at = {0, 0.7f, 0}) {
        CarData* car = MakeCar("Player", nullptr, at);
        car->gameObject()->AddComponent<PlayerCar>();
        return car->gameObject()->AddComponent<CarBomb>();
    }
    // Press and release go into separate frames, so the press is handled before the release
    // arrives. A tap therefore also moves the game on by two frames.
    void Tap() {
        PointerEvent down;
        down.kind = PointerEvent::Kind::Down;
        down.position = {640, 360};
        Input::QueueEvent(down);
        rt.Frame();
        PointerEvent up = down;
        up.kind = PointerEvent::Kind::Up;
        Input::QueueEvent(up);
        rt.Frame();
    }
};

TEST_F(LaunchTest, BombStrengthFollowsItsUpgrade) {
    struct Case {
        // Each value grows linearly from level 0 to 10. At level 5 the radius is 5 + 13 x 0.5 =
        // 11.5, the power 1 + 7 x 0.5 = 4.5 and the duration 0.25 + 0.75 x 0.5 = 0.625.
        int level;
        float radius, power, duration;
    } cases[] = {{0, 5, 1, 0.25f}, {5, 11.5f, 4.5f, 0.625f}, {10, 18, 8, 1}};
    Upgrades(0);
    CarBomb* bomb = PlayerWithBomb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        bombUpgrade->level = c.level;
        // The bomb must take up the new level on this event alone; no frame runs before the
        // checks.
        bombUpgrade->onBuyUpgrade.Invoke();
        EXPECT_FLOAT_EQ(bomb->radius, c.radius);
        EXPECT_FLOAT_EQ(bomb->power, c.power);
        EXPECT_FLOAT_EQ(bomb->explosionDuration, c.duration);
    }
    // A count of zero still reads as one car, and the plural starts above one.
    EXPECT_EQ(CarBomb::Message(0), "1 Car Exploded!");
    EXPECT_EQ(CarBomb::Message(1), "1 Car Exploded!");
    EXPECT_EQ(CarBomb::Message(3), "3 Cars Exploded!");
}

TEST_F(LaunchTest, ATapOnlyCountsWhileArmed) {
    Upgrades(0);
    GameEvents::EnterReset(true);  // the player's car is made after the reset, as the garage does
    CarBomb* bomb = PlayerWithBomb();
    GameEvents::EnterGameplay();
    Tap();
    EXPECT_FALSE(bomb->exploded) << "not armed before the crash";
    GameEvents::EnterInitialCrash();
    // The two runs end at 0.9 and 1.1 seconds, on either side of the arming delay.
    rt.RunFor(0.9);
    EXPECT_FALSE(bomb->armed);
    rt.RunFor(0.2);  // one real second after the crash
    EXPECT_TRUE(bomb->armed);
    GameEvents::EnterCrashEnding();
    EXPECT_FALSE(bomb->armed);
    Tap();
    EXPECT_FALSE(bomb->exploded) << "disarmed at the crash ending";
}

TEST_F(LaunchTest, TheBlastWrecksAndThrowsCarsInRangeOnly) {
    Upgrades(0);  // radius 5, power 1
    GameEvents::EnterReset(true);
    CarBomb* bomb = PlayerWithBomb();
    // Distances from the bomb are 3, about 3.6 and 4, all inside the radius of 5, while the far
    // car stands at 12.
    std::vector<CarData*> near = {MakeCar("Near 1", nullptr, {3, 0.7f, 0}), MakeCar("Near 2", nullptr, {-3, 0.7f, 2}),
                                  MakeCar("Near 3", nullptr, {0, 0.7f, 4})};
    CarData* far = MakeCar("Far", nullptr, {0, 0.7f, 12});
    int blasts = 0;
    GameEvents::onBombExploded.Add([&] { ++blasts; });
    GameEvents::EnterGameplay();
    GameEvents::EnterInitialCrash();
    // Waiting out the crash's slow motion matters for the time scale check below: 0.2 can then
    // only come from the blast.
    rt.RunFor(3.5);  // armed, the crash's own slow motion over
    ASSERT_TRUE(bomb->armed);
    Tap();
    ASSERT_TRUE(bomb->exploded);
    EXPECT_EQ(blasts, 1);
    for (CarData* c : near) {
        SCOPED_TRACE(c->gameObject()->name());
        EXPECT_TRUE(c->destruction()->hasExploded || c->destruction()->isDamaged());
    }
    EXPECT_FALSE(far->destruction()->isDamaged());
    EXPECT_LT(far->carBody->velocity().magnitude(), 0.5f);
    // Three near cars plus the player's make four hits, yet the message below counts three, so the
    // player's car is left out of it.
    EXPECT_EQ(bomb->hitCars.size(), 4u) << "the player's own car is among them";
    auto lines = Lines("bomb");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["message"], "3 Cars Exploded!");
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f) << "a real second of slow motion";
    // Just longer than the slow motion, so the normal time scale must be back.
    rt.RunFor(1.1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    Tap();
    EXPECT_EQ(blasts, 1) << "once only";
}

TEST_F(LaunchTest, TheLauncherHangsTheCarInTheSlingAndFiresItAtFortyPerPull) {
    // Pull is measured against the screen height, so the size is fixed: at 720 a full pull takes
    // 72 pixels.
    Screen::SetCurrentSize(1280, 720);
    GameEvents::EnterReset(true);
    auto* slingGo = GameObject::Create("Slingshot");
    slingGo->transform()->SetPosition({0, 0.7f, -20});
    auto* sling = slingGo->AddComponent<Slingshot>();
    CarData* car = MakeCar("Player", nullptr, {5, 0.7f, 5});
    auto* camGo = GameObject::Create("Follow camera", car->transform());
    // Only the camera's transform is checked here, so the component itself can stay disabled.
    camGo->AddComponent<Camera>()->SetEnabled(false);
    car->gameObject()->AddComponent<PlayerCar>();
    auto* launcher = car->gameObject()->AddComponent<CarLauncher>();
    // Set before the first frame, in which the launcher already has to place the car by the sling.
    launcher->slingshot = sling;
    int launches = 0;
    GameEvents::onSlingshotLaunch.Add([&] { ++launches; });
    rt.Frame();
    // Held 3 units ahead of the sling, facing along it; the camera behind and above.
    EXPECT_NEAR(Vector3::Distance(car->transform()->position(), {0, 0.7f, -17}), 0, 1e-3);
    // The camera began as a child of the car and must be detached while the car hangs in the
    // sling.
    EXPECT_EQ(camGo->transform()->parent(), nullptr);
    EXPECT_NEAR(camGo->transform()->position().z, -17 - 14, 1e-3);

    GameEvents::EnterGameplay();
    rt.Frame();
    PointerEvent e;
    e.kind = PointerEvent::Kind::Down;
    e.position = {640, 360};
    Input::QueueEvent(e);
    rt.Frame();
    e.kind = PointerEvent::Kind::Move;
    e.position = {640, 360 - 36};  // half pull, straight
    Input::QueueEvent(e);
    rt.Frame();
    // Half of an 8 unit pull moves the car back 4 units, from -17 to -21.
    EXPECT_NEAR(car->transform()->position().z, -20 - 8 * 0.5f + 3, 1e-3) << "pulled back with the band";
    EXPECT_LT(car->carBody->velocity().magnitude(), 1e-3);
    e.kind = PointerEvent::Kind::Up;
    Input::QueueEvent(e);
    rt.Frame();
    EXPECT_EQ(launches, 1);
    // The tolerance leaves room for the physics that already act in the release frame.
    EXPECT_NEAR(car->carBody->velocity().z, 20, 1.5) << "40 units per second x pull 0.5";
    rt.RunFor(0.6);
    EXPECT_EQ(camGo->transform()->parent(), car->transform()) << "the camera rides with the car";
}

}  // namespace
}  // namespace traffictest
