#pragma once
// The garage: the player's vehicles (its VehicleUnlock children), the active one, and the
// display cars used for previews. At every level load (and whenever another vehicle is made
// active while in the menu) it builds the player's crash car from the active vehicle at the
// level's spawn point: the bomb, the player-car logic, the pull line, the riding camera (the
// "Car" anchor) and, when the game uses the slingshot, the launcher bound to the level's
// slingshot; it registers the level's crash, dynamic and post-crash anchors and announces the
// new car (the hub's onCreatePlayerCar).
//
// Display cars sit on render layers by role: "ActiveUnlock" (the active vehicle), "NextUnlock"
// (the next one to earn) and "ShopPreview" (while a preview picture is taken).
//
// Trace: "garage" {"action": "active", "vehicle": TYPE} | {"action": "spawn", "vehicle": TYPE}.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "game/economy/VehicleUnlock.h"
#include "game/vehicles/CarData.h"

class GarageManager : public engine::Behaviour {
public:
    static inline GarageManager* instance = nullptr;

    bool unlockAllInEditor = false;
    std::vector<engine::Ref<VehicleUnlock>> vehicleUnlocks;
    engine::Ref<VehicleUnlock> activeVehicle;
    engine::Ref<engine::GameObject> playerCarCameraTemplate;
    engine::Ref<engine::GameObject> damageDisplayTemplate;
    engine::Ref<engine::GameObject> explosionIndicatorTemplate;
    engine::Ref<engine::GameObject> dragbackIndicatorTemplate;
    engine::Ref<engine::Camera> shopPreview;
    std::vector<engine::Ref<CarData>> silhouetteVehicles;
    engine::Ref<engine::GameObject> playerCar;

    void LoadVehicles();
    void SetActiveVehicle(VehicleUnlock* unlock);
    VehicleUnlock* NextUnlock() const;
    void LoadSilhouettePreview();
    void SetSilhouetteColours();
    std::shared_ptr<engine::Texture2D> VehicleSnapshot(VehicleUnlock::VehicleType type);
    static void SetLayerRecursively(engine::GameObject* object, int layer);
    void SpawnVehicle();
    // The scale of the active vehicle's crash car (1 without a garage or an active vehicle).
    static float ActiveScale();

    // One step of progress for the next vehicle to earn after a finished attempt. Returns the
    // vehicle that stepped (null when every vehicle is owned or waiting).
    VehicleUnlock* ProgressNextUnlock();
    // The player claims a vehicle (video watched, or review mode): owned, active, not waiting.
    void ClaimVehicle(VehicleUnlock* unlock);
    // The player declines a full vehicle (or the video was not watched): it waits in the garage.
    void DeclineVehicle(VehicleUnlock* unlock);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    CarData* DisplayCarOf(const VehicleUnlock* unlock) const;
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
