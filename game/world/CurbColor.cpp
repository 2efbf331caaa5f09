/*
 * Writes the atlas offset into one material slot's property block on waking; calling Apply again
 * on a grey curb draws its cell anew.
 */
#include "game/world/CurbColor.h"

#include "engine/core/TypeInfo.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(CurbColor, engine::Behaviour) {
    type.Field("materialIndex", &CurbColor::materialIndex);
    type.Field("curbColor", &CurbColor::curbColor);
    type.Field("rendererComponent", &CurbColor::rendererComponent);
}

float CurbColor::OffsetFor(Color color) {
    switch (color) {
        case Color::Red: return 0.8f;
        case Color::Yellow: return 0.6f;
        // Draws 0, 1 or 2, so greys get offset 0, 0.2 or 0.4, below yellow's 0.6.
        default: return 0.2f * static_cast<float>(engine::Random::Range(0, 3));
    }
}

void CurbColor::Apply() {
    if (!rendererComponent) rendererComponent = GetComponent<engine::Renderer>();
    if (!rendererComponent) return;
    // Starts from the slot's current block, so other overrides survive.
    rendererComponent->GetPropertyBlock(propertyBlock, materialIndex);
    propertyBlock.SetVector("_Offset", {OffsetFor(curbColor), 0, 0, 0});
    rendererComponent->SetPropertyBlock(propertyBlock, materialIndex);
}
