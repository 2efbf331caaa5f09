#pragma once
// Picks a curb's colour from the curb atlas (five horizontal cells: three greys, yellow, red)
// through a per-renderer override, so every curb keeps sharing one material.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

class CurbColor : public engine::Behaviour {
public:
    enum class Color : int { Gray = 0, Yellow = 1, Red = 2 };

    int materialIndex = 1;
    Color curbColor = Color::Gray;
    engine::Ref<engine::Renderer> rendererComponent;
    engine::MaterialPropertyBlock propertyBlock;

    // The atlas cell's horizontal offset; greys pick one of three at random.
    static float OffsetFor(Color color);
    void Apply();
    void Awake() override { Apply(); }
};
