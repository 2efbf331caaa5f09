#pragma once
// Keeps its object `height` units above a target (an emoji bubble over a wreck); removes itself
// when the target is gone.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

class HoverAbove : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float height = 1;

    void Update() override;
};
