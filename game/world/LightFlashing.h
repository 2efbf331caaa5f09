#pragma once
// A flickering street light: its intensity jumps to a random value in min..max every `time`
// seconds (or glides toward fresh random values with useSmooth), and the glow sprite's alpha
// follows the intensity (half alpha at min, full at max).

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Color.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"

class LightFlashing : public engine::Behaviour {
public:
    float time = 0.2f;
    float min = 0.5f;
    float max = 5;
    bool useSmooth = false;
    float smoothTime = 10;
    engine::Ref<engine::GameObject> mGlow;
    engine::Color mColor;
    engine::Ref<engine::Light> mLight;
    std::shared_ptr<engine::Material> mMaterial;

    // The glow's alpha for a light intensity.
    float GlowAlpha(float intensity) const { return (intensity - min) / (max - min) * 0.5f + 0.5f; }

    void Start() override;
    void Update() override;

private:
    float nextChange_ = 0;
};
