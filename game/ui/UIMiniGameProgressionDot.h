#pragma once
// One stage dot of the mini-game progress dots: blank until marked, then showing its success
// or its fail mark.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class UIMiniGameProgressionDot : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> success;
    engine::Ref<engine::GameObject> fail;

    void Awake() override;
    void Mark(bool succeeded);
};
