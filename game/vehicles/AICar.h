#pragma once
// A crash-arena traffic car: cruises with its lane's speed cap, floors it into the wreck once
// the initial crash has happened, brakes when damaged or when the crash is ending, and removes
// itself at the next reset (telling its spawner, which frees the slot).

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/CarController.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

class CarSpawner;

class AICar : public engine::Behaviour {
public:
    static constexpr float kCruiseTorque = 1500;
    static constexpr float kCrashTorque = 15000;

    float maxSpeed = 10;
    engine::Ref<CarData> carData;
    engine::Ref<CarController> controller;
    engine::Ref<CarDestruction> destruction;
    engine::Ref<engine::Rigidbody> body;
    engine::Ref<CarSpawner> owner;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnReset();
};
