/*
 * Awake settles the alpha range and the material, and Update then writes the alpha that AlphaAt
 * computes from the clock alone, so pulses with equal settings stay in step.
 */
#include "game/world/MaterialAlphaPulse.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(MaterialAlphaPulse, engine::Behaviour) {
    type.Field("minimumAlpha", &MaterialAlphaPulse::minimumAlpha);
    type.Field("maximumAlpha", &MaterialAlphaPulse::maximumAlpha);
    type.Field("duration", &MaterialAlphaPulse::duration);
    type.Field("meshRenderer", &MaterialAlphaPulse::meshRenderer);
}

void MaterialAlphaPulse::Awake() {
    // What the designer tool enforces on edit: the maximum is never below the minimum.
    if (maximumAlpha < minimumAlpha) maximumAlpha = minimumAlpha;
    if (!meshRenderer) meshRenderer = GetComponent<engine::MeshRenderer>();
    if (meshRenderer && !material) material = meshRenderer->material();
}

float MaterialAlphaPulse::AlphaAt(float unscaledTime) const {
    // Avoids dividing by zero: without a positive duration the alpha rests at the maximum.
    if (duration <= 0) return maximumAlpha;
    // With duration 1 and alpha 0 to 1, time 0 gives 0.5, 0.25 gives 1 and 0.75 gives 0.
    const float u = std::fmod(unscaledTime, duration);
    return engine::Mathf::Lerp(minimumAlpha, maximumAlpha,
                               (std::sin(2 * engine::Mathf::PI * u / duration) + 1) / 2);
}

void MaterialAlphaPulse::Update() {
    if (!material) return;
    // Rereads the colour so that changes made elsewhere to its rgb are kept.
    engine::Color c = material->color();
    c.a = AlphaAt(engine::Time::unscaledTime());
    material->SetColor(c);
}
