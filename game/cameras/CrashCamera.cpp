/*
 * Subscribes on waking to the car-created event and turns toward the latest car each physics step;
 * a null car clears the target, leaving the rotation unchanged.
 */
#include "game/cameras/CrashCamera.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "game/core/GameEvents.h"

ENGINE_COMPONENT(CrashCamera, engine::Behaviour) { type.Field("target", &CrashCamera::target); }

void CrashCamera::Awake() { GameEvents::onCreatePlayerCar.Add(this, &CrashCamera::OnCreatePlayerCar); }

void CrashCamera::OnCreatePlayerCar(engine::GameObject* car) { target = car ? car->transform() : nullptr; }

void CrashCamera::FixedUpdate() {
    if (target) transform()->LookAt(*target);
}
