/*
 * Turns hits on a car part into shader dents. Deform filters hits by slot count and time, then
 * writes an accepted one to the materials of the renderer found in Awake; carPart looks up the
 * part's entry in the car data.
 */
#include "game/vehicles/DeformedMesh.h"

#include <string>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

ENGINE_COMPONENT(DeformedMesh, engine::Behaviour) {
    type.Field("currentDeform", &DeformedMesh::currentDeform);
    type.Field("maxDeforms", &DeformedMesh::maxDeforms);
}

void DeformedMesh::Awake() {
    renderer = GetComponent<engine::Renderer>();
}

CarData::ObjectPart* DeformedMesh::carPart() const {
    if (!carData || partIndex < 0 || partIndex >= static_cast<int>(carData->parts.size())) return nullptr;
    return &carData->parts[static_cast<size_t>(partIndex)];
}

void DeformedMesh::Deform(const engine::Vector3& worldPos, float radius) {
    if (currentDeform > maxDeforms) return;
    const float now = engine::Time::time();
    // lastDeform moves only on accepted hits, so dropped ones do not lengthen the wait: of hits at
    // 1.0, 1.1 and 1.3 s, the second is dropped and the third is taken.
    if (now - lastDeform < 0.25f) return;
    lastDeform = now;
    if (renderer) {
        const engine::Vector3 local = transform()->InverseTransformPoint(worldPos);
        const std::string slot = std::to_string(currentDeform);
        // materials() gives this renderer its own copies on first use, so the dent stays here.
        for (auto& m : renderer->materials()) {
            if (!m) continue;
            m->EnableKeyword("DEFORM" + slot);
            m->SetVector("_Deform" + slot, engine::Vector4(local.x, local.y, local.z, radius));
        }
    }
    ++currentDeform;
}
