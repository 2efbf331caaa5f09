/*
 * Registers the components' named fields and turns a renderer with its MeshFilter into draw items
 * and world bounds. CollectDraws and bounds both find the filter through Filter and read its
 * shared mesh, so neither triggers the private copy that MeshFilter::mesh makes. The draw items
 * hold raw pointers and must not outlive the mesh, materials and renderer.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderAssets.h"

namespace engine {

ENGINE_COMPONENT(Renderer, Behaviour) {
    type.Field("materials", &Renderer::materials_);
    type.Field("sortingOrder", &Renderer::sortingOrder_);
}

ENGINE_COMPONENT(MeshFilter, Component) {
    type.Field("mesh", &MeshFilter::mesh_);
}

ENGINE_COMPONENT(MeshRenderer, Renderer) {
}

// The copy replaces mesh_, and owned_ then blocks a second one until SetSharedMesh clears the
// flag. Without a mesh an empty one is created, so the result is never null.
std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (mesh_ && !owned_) {
        auto copy = mesh_->Clone();
        copy->SetName(mesh_->name() + " Instance");
        mesh_ = std::move(copy);
    }
    if (!mesh_) mesh_ = std::make_shared<Mesh>();
    owned_ = true;
    return mesh_;
}

// Absolute matrix entries give the box that encloses all rotated corners: extents (1, 2, 3) turned
// 90 degrees about z become (2, 1, 3).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    Vector3 c = m.MultiplyPoint3x4(local.center);
    Vector3 e = local.extents;
    Vector3 ext{std::abs(m.m00) * e.x + std::abs(m.m01) * e.y + std::abs(m.m02) * e.z,
                std::abs(m.m10) * e.x + std::abs(m.m11) * e.y + std::abs(m.m12) * e.z,
                std::abs(m.m20) * e.x + std::abs(m.m21) * e.y + std::abs(m.m22) * e.z};
    Bounds b;
    b.center = c;
    b.extents = ext;
    return b;
}

void CollectMeshDraws(std::vector<DrawItem>& out, Mesh* mesh, const Matrix4x4& model, const Renderer& r) {
    if (!mesh || mesh->vertexCount() == 0) return;
    const auto& mats = r.sharedMaterials();
    int subs = mesh->subMeshCount();
    for (int i = 0; i < int(mats.size()); ++i) {
        if (!mats[std::size_t(i)]) continue;
        DrawItem d;
        d.mesh = mesh;
        // With 2 sub-meshes, material 2 draws sub-mesh 1.
        d.subMesh = std::min(i, subs - 1);
        d.material = mats[std::size_t(i)].get();
        d.overrides = r.OverridesFor(i, d.overridesInstanceable);
        d.model = model;
        d.sortingOrder = r.sortingOrder();
        d.renderer = &r;
        out.push_back(d);
    }
}

MeshFilter* MeshRenderer::Filter() const {
    return GetComponent<MeshFilter>();
}

Bounds MeshRenderer::bounds() const {
    MeshFilter* f = Filter();
    if (!f || !f->sharedMesh()) return Bounds(transform()->position(), Vector3::zero());
    return TransformBounds(f->sharedMesh()->bounds(), transform()->localToWorldMatrix());
}

void MeshRenderer::CollectDraws(std::vector<DrawItem>& out, const Camera&) {
    MeshFilter* f = Filter();
    if (!f || !f->sharedMesh()) return;
    CollectMeshDraws(out, f->sharedMesh().get(), transform()->localToWorldMatrix(), *this);
}

}  // namespace engine
