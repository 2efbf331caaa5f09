/*
 * Tests how the garage chooses, unlocks and stores vehicles and how it builds the player's car.
 * Build assembles what the garage works with: a game manager, a level with spawn point and
 * slingshot, cameras, and vehicle entries that each point to a car prototype. The unlock tests
 * call GarageManager directly, while the car tests raise a reset and run a frame, because the car
 * is made on level load. Ownership and the active vehicle are kept in Settings, so a test can set
 * them before Build.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/storage/Settings.h"
#include "game/cameras/CameraManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/economy/GarageManager.h"
#include "game/vehicles/CarBomb.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarDestruction.h"
#include "game/vehicles/CarLauncher.h"
#include "game/vehicles/PlayerCar.h"
#include "game/vehicles/Slingshot.h"

namespace {

using namespace engine;
using Type = VehicleUnlock::VehicleType;

// Holds the CRASHCAR_RENDER variable at "none" for as long as the object lives. The variable
// belongs to the whole process, so the destructor removes it again for tests that run later.
struct NoDrawing {
    NoDrawing() { setenv("CRASHCAR_RENDER", "none", 1); }
    ~NoDrawing() { unsetenv("CRASHCAR_RENDER"); }
};

struct VehicleSpec {
    Type type;
    bool defaultUnlock;
    // The number of finished attempts that fill the vehicle's progress; with 3, one attempt adds a
    // third.
    int levelsToUnlock;
};

class GarageTest : public ::testing::Test {
protected:
    // Must stay declared before the runtime: members are built in order and destroyed in reverse,
    // so the variable is set before Runtime starts and removed after it is gone.
    NoDrawing noDrawing;
    Runtime rt;
    GameObject* holder = nullptr;
    GameObject* garageGo = nullptr;
    GarageManager* garage = nullptr;
    Level* level = nullptr;
    CameraManager* cameras = nullptr;

    void SetUp() override {
        Layers::SetName(9, "Car");
        Layers::SetName(11, "NextUnlock");
        Layers::SetName(12, "ActiveUnlock");
        holder = GameObject::Create("Templates");
        // The car prototypes and the ride camera template hang under this inactive parent, so they
        // do not take part in the scene themselves and serve just as sources for the garage.
        holder->SetActive(false);
        Trace::StartCapture();
    }
    void TearDown() override { Trace::StopCapture(); }

    // Makes a minimal car with a body, a collider and the car components. It is created under the
    // inactive holder, so its parts are not active while the fields are still being set.
    CarData* Prototype(const std::string& name) {
        GameObject* go = GameObject::Create(name, holder->transform());
        auto* body = go->AddComponent<Rigidbody>();
        go->AddComponent<BoxCollider>();
        auto* data = go->AddComponent<CarData>();
        data->carBody = body;
        go->AddComponent<CarDestruction>();
        go->AddComponent<CarController>();
        return data;
    }
    // A level with its spawn point and slingshot, the camera manager, and the garage with
    // these vehicles (made as a scene file makes them: fields first, then awake).
    void Build(const std::vector<VehicleSpec>& specs, bool useSlingshot = true) {
        auto* gm = GameObject::Create("GameManager");
        gm->SetActive(false);
        gm->AddComponent<GameManager>()->useSlingshot = useSlingshot;
        auto* levels = GameObject::Create("Levels");
        levels->SetActive(false);
        auto* manager = levels->AddComponent<LevelManager>();
        auto* lgo = GameObject::Create("Level 0", levels->transform());
        level = lgo->AddComponent<Level>();
        level->isUnlocked = true;
        auto* world = GameObject::Create("World", lgo->transform());
        auto* spawn = GameObject::Create("Spawn", world->transform());
        spawn->transform()->SetPosition({0, 0.5f, -40});
        level->world = world;
        level->carSpawnPoint = spawn->transform();
        GameObject::Create("Slingshot", world->transform())->AddComponent<Slingshot>();
        // The level is entered by hand while the manager is still inactive, so the list is in
        // place when it wakes.
        manager->levels.emplace_back(level);

        auto* camGo = GameObject::Create("Cameras");
        camGo->SetActive(false);
        cameras = camGo->AddComponent<CameraManager>();
        cameras->mainCamera = GameObject::Create("Main")->AddComponent<Camera>();
        // The entries begin with nothing but their ids; the "Car" entry has a camera once the
        // player's car has been built, which the car test checks.
        cameras->cameras = {{"Car", {}}, {"Crash", {}}, {"DynamicCrash", {}}, {"PostCrash", {}}};

        auto* rideTemplate = GameObject::Create("Ride camera", holder->transform());
        rideTemplate->transform()->SetLocalPosition({0, 3, -7});
        rideTemplate->AddComponent<Camera>();

        garageGo = GameObject::Create("Garage");
        garageGo->SetActive(false);
        garage = garageGo->AddComponent<GarageManager>();
        garage->playerCarCameraTemplate = rideTemplate;
        for (const VehicleSpec& s : specs) {
            auto* v = GameObject::Create(VehicleUnlock::VehicleTypeName(s.type), garageGo->transform());
            auto* unlock = v->AddComponent<VehicleUnlock>();
            unlock->vehicleType = s.type;
            unlock->defaultUnlock = s.defaultUnlock;
            unlock->levelsToUnlock = s.levelsToUnlock;
            // The prototype's name contains the type name, and the vehicle change test looks for
            // it in the name of the built car.
            unlock->carData = Prototype(std::string("Car ") + VehicleUnlock::VehicleTypeName(s.type));
            unlock->scaleFactor = 1.25f;
        }
        // The garage is activated last, when the game manager, the level and the cameras it works
        // with are already active.
        gm->SetActive(true);
        levels->SetActive(true);
        camGo->SetActive(true);
        garageGo->SetActive(true);
    }
    // Gives null when Build was called without that type, so tests should ask just for types they
    // listed.
    VehicleUnlock* Vehicle(Type t) const {
        for (auto& v : garage->vehicleUnlocks)
            if (v->vehicleType == t) return v.get();
        return nullptr;
    }
};

TEST_F(GarageTest, AFreshInstallActivatesTheFirstOwnedVehicleAndStoresIt) {
    // SPORT is listed first but not owned, so taking simply the first entry would fail; BASE is
    // the first owned one.
    Build({{Type::SPORT, false, 3}, {Type::BASE, true, 0}, {Type::BUS, false, 5}});
    ASSERT_NE(garage->activeVehicle, nullptr);
    EXPECT_EQ(garage->activeVehicle->vehicleType, Type::BASE);
    EXPECT_EQ(Settings::GetString("activeVehicle"), "BASE");
    EXPECT_EQ(Vehicle(Type::SPORT)->vehicleIndex, 1);
    EXPECT_EQ(Vehicle(Type::BUS)->vehicleIndex, 3);
    EXPECT_EQ(garage->NextUnlock(), Vehicle(Type::SPORT));
}

TEST_F(GarageTest, TheStoredVehicleIsActiveAndAGoneOneFallsBackToTheFirstOwned) {
    struct Case {
        const char* stored;
        Type active;
    } cases[] = {{"BUS", Type::BUS}, {"UNICORN", Type::BASE}, {"not a vehicle", Type::BASE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Settings::SetString("activeVehicle", c.stored);
        // Ownership is stored as 1 under the type's name. The bus is owned in all three rounds, so
        // the last two fall back to BASE because the stored name matches no vehicle built here,
        // not because ownership is missing.
        Settings::SetInt("BUS", 1);
        Build({{Type::BASE, true, 0}, {Type::BUS, false, 5}});
        EXPECT_EQ(garage->activeVehicle->vehicleType, c.active);
        // The old garage has to go at once, or the next round's Build would add a second one
        // beside it.
        Object::DestroyImmediate(garageGo);
    }
}

TEST_F(GarageTest, EachFinishedAttemptStepsTheNextVehicleUntilItCanBeClaimed) {
    Build({{Type::BASE, true, 0}, {Type::SPORT, false, 3}, {Type::BUS, false, 2}});
    std::vector<float> steps;
    // Each call stands for one finished attempt and returns the vehicle it advanced; SPORT needs
    // 3, so the share goes 1/3, 2/3, 1.
    for (int i = 0; i < 3; ++i) steps.push_back(garage->ProgressNextUnlock()->UnlockPercentage());
    EXPECT_NEAR(steps[0], 1.f / 3, 1e-6);
    EXPECT_NEAR(steps[1], 2.f / 3, 1e-6);
    EXPECT_EQ(steps[2], 1.f);
    // Full: still the next unlock until the player decides.
    EXPECT_EQ(garage->NextUnlock(), Vehicle(Type::SPORT));

    // Declined: it waits in the garage and the bus collects from the next attempt on.
    garage->DeclineVehicle(Vehicle(Type::SPORT));
    EXPECT_TRUE(Vehicle(Type::SPORT)->isAvailableToUnlock());
    EXPECT_EQ(garage->NextUnlock(), Vehicle(Type::BUS));
    EXPECT_EQ(garage->ProgressNextUnlock(), Vehicle(Type::BUS));

    // Claimed later from the garage: owned, active, no longer waiting.
    int unlocked = 0;
    GameEvents::onVehicleUnlocked.Add([&] { ++unlocked; });
    garage->ClaimVehicle(Vehicle(Type::SPORT));
    EXPECT_TRUE(Vehicle(Type::SPORT)->isOwned());
    EXPECT_FALSE(Vehicle(Type::SPORT)->isAvailableToUnlock());
    EXPECT_EQ(garage->activeVehicle.get(), Vehicle(Type::SPORT));
    EXPECT_EQ(Settings::GetString("activeVehicle"), "SPORT");
    EXPECT_EQ(unlocked, 1);

    // The bus needs 2 attempts and got its first step right after SPORT was declined, so this step
    // fills it. Claiming SPORT in between took nothing from it.
    garage->ProgressNextUnlock();
    EXPECT_EQ(garage->NextUnlock(), Vehicle(Type::BUS)) << "full, not decided";
    garage->ClaimVehicle(Vehicle(Type::BUS));
    // Both vehicles are owned now, so no candidate is left and a further attempt has nothing to
    // advance; callers have to expect null from both methods.
    EXPECT_EQ(garage->NextUnlock(), nullptr);
    EXPECT_EQ(garage->ProgressNextUnlock(), nullptr);
}

TEST_F(GarageTest, EveryLevelLoadBuildsThePlayersCarWithItsParts) {
    Build({{Type::BASE, true, 0}});
    GameObject* announced = nullptr;
    // Keeps the car passed to the event, to compare it below with the one the garage holds.
    GameEvents::onCreatePlayerCar.Add([&](GameObject* car) { announced = car; });
    GameEvents::EnterReset(true);
    rt.Frame();  // the level-loaded raise comes at the scheduler's next update
    ASSERT_NE(garage->playerCar, nullptr);
    GameObject* car = garage->playerCar.get();
    EXPECT_EQ(announced, car);
    // The scale comes from the scaleFactor that Build put on the vehicle entry, as the prototype
    // itself was left unscaled.
    EXPECT_EQ(car->transform()->localScale(), Vector3::one() * 1.25f);
    EXPECT_NE(car->GetComponent<CarBomb>(), nullptr);
    EXPECT_NE(car->GetComponent<PlayerCar>(), nullptr);
    auto* launcher = car->GetComponent<CarLauncher>();
    ASSERT_NE(launcher, nullptr) << "the game uses the slingshot";
    auto* controller = car->GetComponent<CarController>();
    EXPECT_EQ(controller->maxMotorTorque, 50000);
    EXPECT_EQ(controller->maxSteeringAngle, 4);
    EXPECT_EQ(controller->maxBrakingTorque, 5000);
    ASSERT_NE(cameras->active(), nullptr);
    EXPECT_EQ(cameras->active()->id, "Car");
    ASSERT_TRUE(cameras->active()->camera);
    // The riding camera: the launcher took it off the car to watch the sling from behind.
    EXPECT_EQ(launcher->camera.get(), cameras->active()->camera.get());

    // The next reset builds a new one; the old one is gone at once.
    Ref<GameObject> old(car);
    GameEvents::EnterReset(true);
    rt.Frame();
    // A Ref turns false once its object is destroyed. The raw pointer car cannot tell and must not
    // be used after the second reset.
    EXPECT_FALSE(old);
    EXPECT_TRUE(garage->playerCar);
}

TEST_F(GarageTest, ChangingTheVehicleRebuildsTheCarOnlyInTheMenu) {
    Settings::SetInt("BUS", 1);
    // Without the slingshot no launcher is added and the car stays at the spawn point, so its
    // position can be compared directly.
    Build({{Type::BASE, true, 0}, {Type::BUS, false, 0}}, false);
    GameEvents::EnterReset(true);
    rt.Frame();
    EXPECT_EQ(garage->playerCar->GetComponent<CarLauncher>(), nullptr) << "driving off, no slingshot";
    EXPECT_EQ(garage->playerCar->transform()->position(), Vector3(0, 0.5f, -40)) << "at the level's spawn point";
    // No frame is run before the check, so in the menu the new car has to be built within this
    // call.
    garage->SetActiveVehicle(Vehicle(Type::BUS));
    EXPECT_NE(garage->playerCar->name().find("BUS"), std::string::npos);

    GameEvents::EnterGameplay();
    // Watches the car itself: if the selection below rebuilt it, this reference would turn false.
    Ref<GameObject> bus(garage->playerCar.get());
    garage->SetActiveVehicle(Vehicle(Type::BASE));
    EXPECT_TRUE(bus) << "outside the menu it waits for the next level load";
}

}  // namespace
