/*
 * Turns the stored state of the garage's vehicle children into an active vehicle, its display cars
 * and the drivable car in the level. LoadVehicles builds the list at Awake, and SetActiveVehicle
 * is the one place that sets a new active vehicle, moves display cars between layers and announces
 * the change. That announcement and the level-load event both lead to SpawnVehicle, which replaces
 * the car while the game is in the menu. After an attempt, ProgressNextUnlock adds a step to the
 * vehicle NextUnlock picks, and ClaimVehicle or DeclineVehicle takes that vehicle out of the
 * search.
 */
#include "game/economy/GarageManager.h"

#include "engine/core/Debug.h"
#include "engine/core/Layers.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "game/cameras/CameraManager.h"
#include "game/cameras/CrashCamera.h"
#include "game/cameras/DynamicCrashCamera.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Level.h"
#include "game/core/LevelManager.h"
#include "game/input/Snapshot.h"
#include "game/vehicles/CarBomb.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarLauncher.h"
#include "game/vehicles/PlayerCar.h"
#include "game/vehicles/Slingshot.h"

// The vehicle list, the active vehicle and the player car are not registered as fields, because
// LoadVehicles and SpawnVehicle rebuild them at run time.
ENGINE_COMPONENT(GarageManager, engine::Behaviour) {
    type.Field("unlockAllInEditor", &GarageManager::unlockAllInEditor);
    type.Field("playerCarCameraTemplate", &GarageManager::playerCarCameraTemplate);
    type.Field("damageDisplayTemplate", &GarageManager::damageDisplayTemplate);
    type.Field("explosionIndicatorTemplate", &GarageManager::explosionIndicatorTemplate);
    type.Field("dragbackIndicatorTemplate", &GarageManager::dragbackIndicatorTemplate);
    type.Field("shopPreview", &GarageManager::shopPreview);
    type.Field("silhouetteVehicles", &GarageManager::silhouetteVehicles);
}

// LoadVehicles runs before the subscriptions, so the activation it announces does not yet reach
// this object's SpawnVehicle; the first car comes from a later event.
void GarageManager::Awake() {
    instance = this;
    LoadVehicles();
    GameEvents::onLevelLoaded.Add(this, &GarageManager::SpawnVehicle);
    GameEvents::onVehicleActivated.Add(this, &GarageManager::SpawnVehicle);
    GameEvents::onReset.Add(this, &GarageManager::LoadSilhouettePreview);
}

void GarageManager::Start() { SetSilhouetteColours(); }

void GarageManager::OnDestroy() {
    // Another garage may already have registered itself, and its pointer must survive this one's
    // destruction.
    if (instance == this) instance = nullptr;
}

float GarageManager::ActiveScale() {
    return instance && instance->activeVehicle ? instance->activeVehicle->scaleFactor : 1.f;
}

// Rebuilds the list from the direct children, in child order, which is also the order in which
// vehicles are earned. Disabled vehicles are left out entirely, so a stored active vehicle that is
// now disabled is not found here and the fallback below takes over.
void GarageManager::LoadVehicles() {
    vehicleUnlocks.clear();
    activeVehicle = nullptr;
    for (auto& child : gameObject()->childObjects()) {
        auto* unlock = child->GetComponent<VehicleUnlock>();
        if (!unlock || !unlock->isEnabledInGame) continue;
        vehicleUnlocks.emplace_back(unlock);
        // Read after the insertion, so the first enabled vehicle gets 1, not 0.
        unlock->vehicleIndex = static_cast<std::int32_t>(vehicleUnlocks.size());
        if (unlock->isActive()) SetActiveVehicle(unlock);
    }
    // With no match for the stored name, the first owned vehicle becomes active, and
    // SetActiveVehicle stores that choice for the next load.
    if (!activeVehicle) {
        for (auto& v : vehicleUnlocks)
            if (v->isOwned()) {
                SetActiveVehicle(v.get());
                break;
            }
    }
    // Without an owned vehicle activeVehicle stays null, and SpawnVehicle then builds no car.
    if (!activeVehicle && !vehicleUnlocks.empty())
        engine::Debug::LogError("GarageManager: no vehicle is owned; give one vehicle defaultUnlock");
    LoadSilhouettePreview();
}

// Accepts null and answers null, so callers can pass the result of NextUnlock or the active
// reference unchecked.
CarData* GarageManager::DisplayCarOf(const VehicleUnlock* unlock) const {
    if (!unlock) return nullptr;
    for (auto& car : silhouetteVehicles)
        if (car && car->vehicleType == unlock->vehicleType) return car.get();
    return nullptr;
}

void GarageManager::SetLayerRecursively(engine::GameObject* object, int layer) {
    if (!object || layer < 0) return;
    object->SetLayer(layer);
    for (auto& child : object->childObjects()) SetLayerRecursively(child.get(), layer);
}

// The old display car is moved off its layer before activeVehicle is overwritten, since it is
// looked up through that member. Choosing the same vehicle again still ends on "ActiveUnlock",
// because the new layer is set last. The event comes at the end so that SpawnVehicle reads the new
// vehicle.
void GarageManager::SetActiveVehicle(VehicleUnlock* unlock) {
    if (CarData* old = DisplayCarOf(activeVehicle.get()))
        SetLayerRecursively(old->gameObject(), engine::Layers::NameToLayer("NextUnlock"));
    activeVehicle = unlock;
    if (!unlock) return;
    unlock->SetActive(true);
    if (CarData* now = DisplayCarOf(unlock))
        SetLayerRecursively(now->gameObject(), engine::Layers::NameToLayer("ActiveUnlock"));
    engine::Trace::Write("garage", {{"action", "active"}, {"vehicle", unlock->typeName()}});
    GameEvents::VehicleActivated();
}

// A vehicle whose progress is full but which was neither claimed nor declined is still returned;
// only being owned or waiting lets the search pass on.
VehicleUnlock* GarageManager::NextUnlock() const {
    for (auto& v : vehicleUnlocks)
        if (v && !v->isOwned() && !v->isAvailableToUnlock()) return v.get();
    return nullptr;
}

// Hides every display car first, then shows at most two: the next to earn and the active one.
void GarageManager::LoadSilhouettePreview() {
    for (auto& car : silhouetteVehicles)
        if (car) car->gameObject()->SetActive(false);
    if (CarData* next = DisplayCarOf(NextUnlock())) next->gameObject()->SetActive(true);
    if (CarData* active = DisplayCarOf(activeVehicle.get())) active->gameObject()->SetActive(true);
}

void GarageManager::SetSilhouetteColours() {
    for (auto& v : vehicleUnlocks) {
        CarData* car = DisplayCarOf(v.get());
        if (car && v->shouldRecolour) car->SetColor(v->vehicleColour);
    }
}

// Borrows the display car for one picture. Layer and active state are saved first and put back
// afterwards, so the garage view is unchanged. Only the root's layer is remembered and it is
// written to the whole tree, which assumes that a display car's parts share one layer.
std::shared_ptr<engine::Texture2D> GarageManager::VehicleSnapshot(VehicleUnlock::VehicleType type) {
    CarData* car = nullptr;
    for (auto& c : silhouetteVehicles)
        if (c && c->vehicleType == type) car = c.get();
    if (!car || !shopPreview) return nullptr;
    engine::GameObject* go = car->gameObject();
    const int layer = go->layer();
    const bool active = go->activeSelf();
    SetLayerRecursively(go, engine::Layers::NameToLayer("ShopPreview"));
    go->SetActive(true);
    auto picture = Snapshot::RTImage(shopPreview.get());
    SetLayerRecursively(go, layer);
    go->SetActive(active);
    return picture;
}

void GarageManager::SpawnVehicle() {
    if (GameEvents::state != GameEvents::State::MENU) return;
    // The old car goes at once, before the checks below, so it neither shares the spawn point with
    // its successor nor remains when no new car can be built.
    if (playerCar) engine::Object::DestroyImmediate(playerCar.get());
    playerCar = nullptr;
    Level* level = LevelManager::currentLevel();
    if (!activeVehicle || !activeVehicle->carData || !level || !level->carSpawnPoint) return;

    engine::Transform* spawn = level->carSpawnPoint.get();
    engine::GameObject* car = engine::Object::Instantiate(activeVehicle->carData->gameObject(), spawn->position(),
                                                          spawn->rotation());
    // Sets the scale outright instead of multiplying the template's own: a scaleFactor of 1.5
    // gives 1.5 on each axis.
    car->transform()->SetLocalScale(engine::Vector3::one() * activeVehicle->scaleFactor);
    playerCar = car;

    // The templates are assigned after AddComponent returns, so whatever a component does while
    // being added cannot see them yet.
    car->AddComponent<CarBomb>()->explosionIndicatorTemplate = explosionIndicatorTemplate;
    auto* player = car->AddComponent<PlayerCar>();
    player->damageDisplayTemplate = damageDisplayTemplate;
    if (dragbackIndicatorTemplate) engine::Object::Instantiate(dragbackIndicatorTemplate.get(), car->transform(), false);
    // These limits replace the template's own values and are the same for every vehicle.
    if (auto* controller = car->GetComponent<CarController>()) {
        controller->maxBrakingTorque = 5000;
        controller->maxMotorTorque = 50000;
        controller->maxSteeringAngle = 4;
    }
    CameraManager* cameras = CameraManager::instance;
    if (playerCarCameraTemplate) {
        engine::GameObject* ride = engine::Object::Instantiate(playerCarCameraTemplate.get(), car->transform(), false);
        if (cameras) {
            // Each spawn creates a new riding camera, so the "Car" entry is pointed at it before
            // being made active.
            cameras->UpdateCamera("Car", ride->GetComponentInChildren<engine::Camera>(true));
            cameras->SetActiveCamera("Car", 0);
        }
    }
    engine::GameObject* world = level->world.get();
    if (cameras && world) {
        // Finds a camera at or below a component; the dynamic and post-crash anchors use it only
        // when their own camera reference is unset.
        auto anchorOf = [](engine::Component* c) -> engine::Camera* {
            return c ? c->GetComponentInChildren<engine::Camera>(true) : nullptr;
        };
        if (auto* c = world->GetComponentInChildren<CrashCamera>(true)) cameras->UpdateCamera("Crash", anchorOf(c));
        if (auto* c = world->GetComponentInChildren<DynamicCrashCamera>(true))
            cameras->UpdateCamera("DynamicCrash", c->camera ? c->camera.get() : anchorOf(c));
        if (auto* c = world->GetComponentInChildren<PostCrashCamera>(true))
            cameras->UpdateCamera("PostCrash", c->camera ? c->camera.get() : anchorOf(c));
    }
    if (Slingshot* sling = world ? world->GetComponentInChildren<Slingshot>(true) : nullptr) {
        // Without a GameManager the slingshot counts as unused. Its object is switched both ways,
        // so a changed setting takes effect at the next spawn.
        const bool use = GameManager::instance && GameManager::instance->useSlingshot;
        sling->gameObject()->SetActive(use);
        if (use) car->AddComponent<CarLauncher>()->slingshot = sling;
    }
    engine::Trace::Write("garage", {{"action", "spawn"}, {"vehicle", activeVehicle->typeName()}});
    // Announced last, when the car already has its bomb, cameras and launcher.
    GameEvents::EnterCreatePlayerCar(car);
}

VehicleUnlock* GarageManager::ProgressNextUnlock() {
    VehicleUnlock* v = NextUnlock();
    if (!v) return nullptr;
    // The step is stored before the trace, so the traced fraction includes it: with 5 steps needed
    // and 2 stored, it reads 0.6.
    v->Progress();
    engine::Trace::Write("garage", {{"action", "progress"},
                                    {"vehicle", v->typeName()},
                                    {"percent", v->UnlockPercentage()}});
    return v;
}

// The stored flags are written before VehicleUnlocked is raised, so its listeners already find the
// vehicle owned. activeVehicle still holds the previous vehicle at that moment and changes only in
// the last call.
void GarageManager::ClaimVehicle(VehicleUnlock* unlock) {
    if (!unlock) return;
    unlock->SetOwned(true);
    unlock->SetAvailableToUnlock(false);
    unlock->SetActive(true);
    engine::Trace::Write("garage", {{"action", "claim"}, {"vehicle", unlock->typeName()}});
    GameEvents::VehicleUnlocked();
    SetActiveVehicle(unlock);
}

// Progress is kept. The waiting flag makes NextUnlock skip this vehicle, so the next attempt
// counts towards the following one.
void GarageManager::DeclineVehicle(VehicleUnlock* unlock) {
    if (!unlock) return;
    unlock->SetAvailableToUnlock(true);
    engine::Trace::Write("garage", {{"action", "decline"}, {"vehicle", unlock->typeName()}});
}
