#pragma once
// Pulses a material's alpha between two values on a sine, in real time (slow motion does not
// change the rhythm).

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

class MaterialAlphaPulse : public engine::Behaviour {
public:
    float minimumAlpha = 0;
    float maximumAlpha = 1;
    float duration = 1;
    engine::Ref<engine::MeshRenderer> meshRenderer;
    std::shared_ptr<engine::Material> material;

    float AlphaAt(float unscaledTime) const;

    void Awake() override;
    void Update() override;
};
