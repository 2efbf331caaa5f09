#pragma once
// The crash arena's "Crash" anchor: a fixed camera that keeps turning to watch the newest
// player car.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

class CrashCamera : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;

    void Awake() override;
    void FixedUpdate() override;

private:
    void OnCreatePlayerCar(engine::GameObject* car);
};
