/*
 * Makes a single pass at Start, so a renderer that is created or changes its material later is not
 * sorted here.
 */
#include "game/ui/SortOrder.h"

#include <algorithm>

#include "engine/core/FindObjects.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Renderer.h"

ENGINE_COMPONENT(SortOrder, engine::Behaviour) {
    ENGINE_FIELD(sortedMaterials);
}

void SortOrder::Start() {
    renderers.clear();
    for (engine::Renderer* r : engine::FindObjectsOfType<engine::Renderer>()) {
        renderers.emplace_back(r);
        const std::shared_ptr<engine::Material> m = r->sharedMaterial();
        // Already recorded in the list, but its sorting order stays untouched.
        if (!m) continue;
        // Compares pointers, so a separate copy of a listed material does not count as listed.
        const bool listed =
            std::find(sortedMaterials.begin(), sortedMaterials.end(), m) != sortedMaterials.end();
        r->SetSortingOrder(listed ? m->GetInstanceID() : 0);
    }
}
