#pragma once
// A flickering glow: every frame the renderer's own material gets the emission colour
// baseColor x gamma(ping-pong(game time x freqrency, r)), with r drawn anew each frame from
// [minEmisson, maxEmisson]. When started it reseeds the shared random generator from itself.

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Color.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine

class TextFlash : public engine::Behaviour {
public:
    std::shared_ptr<engine::Material> _material;
    engine::Ref<engine::Renderer> objToFlash;  // null: the first renderer under the object
    engine::Color baseColor = engine::Color::white();
    float minEmisson = 0.1f;
    float maxEmisson = 1.1f;
    float freqrency = 0.5f;

    void Start() override;
    void Update() override;
};
