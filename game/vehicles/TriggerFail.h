#pragma once
// A trigger past which the player's car has missed everything: 4 real seconds after the car
// rolls through, if it still has not crashed, the hub raises onEnterFailTrigger (the HUD then
// offers a retry). Each fail trigger's reset handler cancels one pending check.

#include "engine/core/Behaviour.h"

class TriggerFail : public engine::Behaviour {
public:
    static constexpr float kDelay = 4;
    static constexpr const char* kTag = "retryButton";

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void OnReset();
};
