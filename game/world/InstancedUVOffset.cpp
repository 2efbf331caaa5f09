/*
 * Copies tiling and offset into the renderer's property block on waking; a later change to either
 * field shows only after another Apply call.
 */
#include "game/world/InstancedUVOffset.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(InstancedUVOffset, engine::Behaviour) {
    type.Field("rendererComponent", &InstancedUVOffset::rendererComponent);
    type.Field("tiling", &InstancedUVOffset::tiling);
    type.Field("offset", &InstancedUVOffset::offset);
}

void InstancedUVOffset::Apply() {
    // The renderer found here is kept for later calls; an object without one is left unchanged.
    if (!rendererComponent) rendererComponent = GetComponent<engine::Renderer>();
    if (!rendererComponent) return;
    // Index -1: the override applies to every material of the renderer.
    rendererComponent->GetPropertyBlock(propertyBlock);
    propertyBlock.SetVector("_Tiling", {tiling.x, tiling.y, 0, 0});
    propertyBlock.SetVector("_Offset", {offset.x, offset.y, 0, 0});
    rendererComponent->SetPropertyBlock(propertyBlock);
}
