#pragma once
// Scrolls a line's texture along it (arrows, flowing tape), in game time.

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"

class LineRendererAnimator : public engine::Behaviour {
public:
    float animationSpeed = 1;
    engine::Ref<engine::LineRenderer> line;
    std::shared_ptr<engine::Material> lineMat;
    float offset = 0;

    void Start() override;
    void Update() override;
};
