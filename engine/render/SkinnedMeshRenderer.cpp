/*
 * Draws a mesh deformed by blend-shape weights, using the CPU to bake the result into a private
 * copy. CollectDraws asks Current for the mesh to submit, and Current returns the shared mesh
 * itself while no weight is non-zero. Otherwise it returns the baked copy, refreshed only when the
 * source mesh or the weights differ from those of the last bake.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"

namespace engine {

ENGINE_COMPONENT(SkinnedMeshRenderer, Renderer) {
    type.Field("mesh", &SkinnedMeshRenderer::mesh_);
    ENGINE_FIELD(blendShapeWeights);
}

// Clearing bakedFrom_ forces a new clone, even if the new mesh happens to lie at the old one's
// address.
void SkinnedMeshRenderer::SetSharedMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    bakedFrom_ = nullptr;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (index < 0 || index >= int(blendShapeWeights.size())) return 0;
    return blendShapeWeights[std::size_t(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    if (!mesh_ || index < 0 || index >= mesh_->blendShapeCount()) {
        Debug::LogError("SkinnedMeshRenderer.SetBlendShapeWeight: no blend shape " + std::to_string(index) +
                        " on '" + name() + "'");
        return;
    }
    // The list grows only as far as needed: setting index 3 on an empty list stores three zeros
    // before it.
    if (int(blendShapeWeights.size()) <= index) blendShapeWeights.resize(std::size_t(index) + 1, 0.f);
    blendShapeWeights[std::size_t(index)] = weight;
}

Mesh* SkinnedMeshRenderer::Current() {
    if (!mesh_) return nullptr;
    bool any = false;
    for (float w : blendShapeWeights) any |= w != 0;
    if (!any || mesh_->blendShapeCount() == 0) return mesh_.get();
    if (!baked_ || bakedFrom_ != mesh_.get() || bakedWeights_ != blendShapeWeights) {
        // A weight change alone reuses the clone. Each bake starts from mesh_, so deformations do
        // not accumulate and the shared mesh stays untouched.
        if (!baked_ || bakedFrom_ != mesh_.get()) {
            baked_ = mesh_->Clone();
            baked_->MarkDynamic();
        }
        std::vector<Vector3> v, n;
        mesh_->BakeBlendShapes(blendShapeWeights, v, n);
        baked_->SetVertices(std::move(v));
        baked_->SetNormals(std::move(n));
        bakedFrom_ = mesh_.get();
        bakedWeights_ = blendShapeWeights;
    }
    return baked_.get();
}

Bounds SkinnedMeshRenderer::bounds() const {
    const Mesh* m = baked_ && bakedFrom_ == mesh_.get() ? baked_.get() : mesh_.get();
    if (!m) return Bounds(transform()->position(), Vector3::zero());
    return TransformBounds(m->bounds(), transform()->localToWorldMatrix());
}

void SkinnedMeshRenderer::CollectDraws(std::vector<DrawItem>& out, const Camera&) {
    CollectMeshDraws(out, Current(), transform()->localToWorldMatrix(), *this);
}

}  // namespace engine
