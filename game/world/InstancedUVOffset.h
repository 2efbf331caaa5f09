#pragma once
// Per-object texture tiling and offset on every material of the renderer, as an override, so
// that objects differing only in these keep one shared material (and one instanced draw).

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

class InstancedUVOffset : public engine::Behaviour {
public:
    engine::Ref<engine::Renderer> rendererComponent;
    engine::MaterialPropertyBlock propertyBlock;
    engine::Vector2 tiling{1, 1};
    engine::Vector2 offset;

    void Apply();
    void Awake() override { Apply(); }
};
