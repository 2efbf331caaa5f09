#pragma once
// Turns a crash-arena traffic car's wreck share into money when the crash ends: moneyPerCar x
// destructionAmount x (1 + the "money" upgrade's effect / 100) x the level's income multiplier,
// spread by ±10 and never below 5, added to the attempt's crash total and shown on a money label
// that floats 1 unit above the car. A car never damaged pays nothing. A reset removes the label
// and the car.
//
// Missing pieces count as neutral: no game manager pays nothing, no "money" upgrade adds
// nothing, no current level multiplies by 1. The money joins the post-crash camera's crash total
// (PostCrashCamera::damageTotalMoney), which the final pan counts up.
//
// Trace line: "crash_money" {"car", "value"} for every car that pays.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"

class CarDamageDisplay : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> damageDisplayTemplate;
    engine::Ref<CarData> carData;
    engine::Ref<CarDestruction> destruction;
    engine::Ref<engine::Transform> spawnedDisplay;
    double value = 0;

    double damageMoneyValue() const { return value; }


    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void OnCrashEnding();
    void OnReset();
};
