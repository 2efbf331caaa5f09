#pragma once
// Gives a pavement slab one of 15 x 15 cells of the pavement atlas at random and, when asked,
// tiles the texture by the slab's world size so that stretched slabs keep the pattern's scale.
// A per-renderer override: every slab shares one material.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

class SidewalkUV : public engine::Behaviour {
public:
    static constexpr int kCells = 15;

    bool includeScale = false;
    int materialIndex = 0;
    engine::Vector2 stepSize{1.f / 15, 1.f / 15};
    engine::Ref<engine::Renderer> rendererComponent;
    engine::MaterialPropertyBlock propertyBlock;

    void Apply();
    void Awake() override { Apply(); }
};
