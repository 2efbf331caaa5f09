#pragma once
// Removes its object at the next reset of the hub: for things created during a crash level
// (debris, broken props, effects) that the next attempt must not see.

#include "engine/core/Behaviour.h"

class DestroyOnReset : public engine::Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnReset();
};
