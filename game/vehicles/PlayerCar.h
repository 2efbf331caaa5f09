#pragma once
// The player's crash car (the newest one is `instance`). From tap to start it drives on its own
// (when it is not in the slingshot), steered by the HUD's left and right buttons; it may not
// fly up faster than 4 units per second. It wears the active vehicle's colour when that vehicle
// asks for it. Its first damaging hit is the attempt's initial crash;
// at crash ending it shows the player's name over itself; a reset removes it.

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

class PlayerCar : public engine::Behaviour {
public:
    static constexpr float kMaxRiseSpeed = 4;

    static inline PlayerCar* instance = nullptr;

    engine::Ref<engine::GameObject> damageDisplayTemplate;
    bool leftInput = false;
    bool rightInput = false;
    engine::Ref<CarData> carData;
    engine::Ref<CarController> controller;
    engine::Ref<CarDestruction> destruction;
    bool hasTakenDamage = false;
    bool isMoving = false;
    engine::Ref<engine::Transform> spawnedDisplay;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void OnCrash(const CarDestructionCrashEvent& evt);
    void OnReset();
    void OnEnterGameplay();
    void OnCrashEnding();
    void OnSlingshotLaunch();
    void SetBoosters(bool on);
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
