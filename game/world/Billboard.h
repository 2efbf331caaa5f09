#pragma once
// A sprite that always faces the way the main camera faces.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

class Billboard : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> cam;

    void Start() override;
    void LateUpdate() override;
};
