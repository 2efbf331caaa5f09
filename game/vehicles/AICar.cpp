/*
 * Turns the game state and the car's own damage into throttle and brake input every frame. Awake
 * gathers the sibling components and sets the cruising torque, Start picks a random colour, and
 * Update writes inputs that CarController applies in its physics step.
 */
#include "game/vehicles/AICar.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "game/core/GameEvents.h"
#include "game/core/GameUtil.h"
#include "game/vehicles/CarSpawner.h"

ENGINE_COMPONENT(AICar, engine::Behaviour) {
    type.Field("maxSpeed", &AICar::maxSpeed);
    type.Field("owner", &AICar::owner);
}

void AICar::Awake() {
    carData = GetComponent<CarData>();
    body = carData && carData->carBody ? carData->carBody.get() : GetComponent<engine::Rigidbody>();
    controller = GetComponent<CarController>();
    destruction = GetComponent<CarDestruction>();
    if (controller) {
        controller->maxMotorTorque = kCruiseTorque;
        controller->SetInput(1, 0, 0);
    }
    // The car's own crash and the initial crash need nothing of a traffic car: its braking
    // follows from the game state and its damage every frame.
    GameEvents::onReset.Add(this, &AICar::OnReset);
}

void AICar::Start() {
    if (carData && !carData->colors.empty()) carData->SetColor(RandomItem(carData->colors));
}

void AICar::Update() {
    if (!controller) return;
    const GameEvents::State state = GameEvents::state;
    if (state == GameEvents::State::INITIAL_CRASH) {
        // A cap this high is never reached in practice, so the throttle stays fully open with ten
        // times the cruising torque. Nothing here restores the old values, as the car is destroyed
        // at the reset.
        maxSpeed = 1000000;
        controller->maxMotorTorque = kCrashTorque;
    } else if (state == GameEvents::State::CRASH_ENDING) {
        controller->maxMotorTorque = 0;
    }
    const float speed = body ? body->velocity().magnitude() : 0.f;
    const bool damaged = destruction && destruction->isDamaged();
    // The throttle is all or nothing: with a cap of 10, a speed of 9.9 gives 1 and a speed of 10
    // gives 0. A damaged car below its cap gets full throttle and full brake together.
    controller->SetInput(speed < maxSpeed ? 1.f : 0.f, 0,
                         state == GameEvents::State::CRASH_ENDING || damaged ? 1.f : 0.f);
}

void AICar::OnReset() { engine::Object::Destroy(gameObject()); }

void AICar::OnDestroy() {
    GameEvents::onReset.Remove(this, &AICar::OnReset);
    if (owner) owner->OnCarDestroyed(this);
}
