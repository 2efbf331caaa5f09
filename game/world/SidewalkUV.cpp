/*
 * Draws a random atlas cell on waking and writes it to one material slot's property block; each
 * further Apply call draws again.
 */
#include "game/world/SidewalkUV.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Random.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(SidewalkUV, engine::Behaviour) {
    type.Field("includeScale", &SidewalkUV::includeScale);
    type.Field("materialIndex", &SidewalkUV::materialIndex);
    type.Field("stepSize", &SidewalkUV::stepSize);
    type.Field("rendererComponent", &SidewalkUV::rendererComponent);
}

void SidewalkUV::Apply() {
    if (!rendererComponent) rendererComponent = GetComponent<engine::Renderer>();
    if (!rendererComponent) return;
    rendererComponent->GetPropertyBlock(propertyBlock, materialIndex);
    // Column and row are drawn separately from 0 to 14; with the default step, column 3 gives x =
    // 0.2.
    const float x = stepSize.x * static_cast<float>(engine::Random::Range(0, kCells));
    const float y = stepSize.y * static_cast<float>(engine::Random::Range(0, kCells));
    propertyBlock.SetVector("_Offset", {x, y, 0, 0});
    if (includeScale) {
        // Tiling follows x and z, the slab's ground plane: scale (3, 1, 2) tiles 3 by 2.
        const engine::Vector3 s = transform()->lossyScale();
        propertyBlock.SetVector("_Tiling", {s.x, s.z, 0, 0});
    }
    rendererComponent->SetPropertyBlock(propertyBlock, materialIndex);
}
