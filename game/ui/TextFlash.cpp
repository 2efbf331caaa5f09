/*
 * Start settles on a renderer and takes its material; Update rewrites that material's emission
 * each frame and does nothing while there is none.
 */
#include "game/ui/TextFlash.h"

#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

ENGINE_COMPONENT(TextFlash, engine::Behaviour) {
    ENGINE_FIELD(objToFlash);
    ENGINE_FIELD(baseColor);
    ENGINE_FIELD(minEmisson);
    ENGINE_FIELD(maxEmisson);
    ENGINE_FIELD(freqrency);
}

void TextFlash::Start() {
    engine::Random::InitState(engine::Random::Range(0, 2147483647));
    if (!objToFlash) objToFlash = GetComponentInChildren<engine::Renderer>();
    if (objToFlash) _material = objToFlash->material();
}

void TextFlash::Update() {
    if (!_material) return;
    // The draw is the length of the ping-pong, not the glow: at time 3 and rate 0.5 the input 1.5
    // folds back to 0.5 for a length of 1.
    const float r = engine::Random::Range(minEmisson, maxEmisson);
    const float glow =
        engine::Mathf::LinearToGammaSpace(engine::Mathf::PingPong(engine::Time::time() * freqrency, r));
    _material->SetColor("_EmissionColor", baseColor * glow);
}
