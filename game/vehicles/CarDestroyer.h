#pragma once
// The end of a road: an undamaged traffic car that drives in is removed (freeing its lane's
// slot); a wreck is stopped dead there so that it stays in view for the final pan.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"

class CarDestroyer : public engine::Behaviour {
public:
    bool isActive = true;
    engine::Ref<engine::Collider> collider;

    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void OnReset();
};
