/*
 * Loads triangle mesh data and turns it into either a convex hull or a static triangle shape.
 * MakeShape validates the mesh first, then copies the scaled vertices into a hull of its own or
 * asks TreeFor for a tree shared between colliders. Shapes own their tree through shared pointers,
 * while the cache holds weak ones and keeps nothing alive.
 */
#include "engine/physics/MeshCollider.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cmath>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/BulletMath.h"

namespace engine {

// Meshes in scene files: {"vertices": [[x, y, z], ...], "indices": [i, j, k, ...]}.
// Copies share the mesh.
template <>
struct FieldCodec<std::shared_ptr<const PhysicsMeshData>> {
    static bool Read(const nlohmann::json& j, std::shared_ptr<const PhysicsMeshData>& v, LoadContext& ctx,
                     std::string& error) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        if (!j.is_object() || !j.contains("vertices") || !j.contains("indices"))
            return error = "expected {\"vertices\": [...], \"indices\": [...]}", false;
        // The mesh is filled in a local object and handed over only at the end, so a failed read
        // leaves the old value untouched. Index ranges are not checked here but in Valid, when a
        // shape is made.
        auto mesh = std::make_shared<PhysicsMeshData>();
        if (!FieldCodec<std::vector<Vector3>>::Read(j["vertices"], mesh->vertices, ctx, error)) {
            error = "vertices: " + error;
            return false;
        }
        if (!FieldCodec<std::vector<int>>::Read(j["indices"], mesh->indices, ctx, error)) {
            error = "indices: " + error;
            return false;
        }
        v = std::move(mesh);
        return true;
    }
    static nlohmann::json Write(const std::shared_ptr<const PhysicsMeshData>& v) {
        if (!v) return nullptr;
        return {{"vertices", FieldCodec<std::vector<Vector3>>::Write(v->vertices)},
                {"indices", FieldCodec<std::vector<int>>::Write(v->indices)}};
    }
    static void Copy(const std::shared_ptr<const PhysicsMeshData>& s, std::shared_ptr<const PhysicsMeshData>& d,
                     const CloneMap&) {
        // Copying the pointer keeps the data's identity, which is what TreeFor matches on, so
        // clones can reuse one tree.
        d = s;
    }
};

ENGINE_COMPONENT(MeshCollider, Collider) {
    MeshCollider::DeclareFields(type);
}

void MeshCollider::DeclareFields(TypeInfo& type) {
    type.Field("convex", &MeshCollider::convex);
    type.Field("sharedMesh", &MeshCollider::mesh_);
}

namespace {
// The triangle arrays and Bullet's tree over them, kept alive by every shape that uses them.
struct TriangleMesh {
    // The member order matters: the Bullet array points into the two vectors and the tree points
    // at the array. Destruction runs in reverse, so each user goes before what it refers to.
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

class SharedScaledMeshShape final : public btScaledBvhTriangleMeshShape {
public:
    // The base is initialised before mesh_, so the tree's address is read before the pointer is
    // moved from.
    SharedScaledMeshShape(std::shared_ptr<TriangleMesh> mesh, const btVector3& scale)
        : btScaledBvhTriangleMeshShape(mesh->bvh.get(), scale), mesh_(std::move(mesh)) {}

private:
    std::shared_ptr<TriangleMesh> mesh_;
};

bool Valid(const PhysicsMeshData& m, std::string& why) {
    // The first problem found is reported. An empty index list passes, since 0 is a multiple of 3;
    // a hull needs no triangles, and MakeShape rejects the list for triangle meshes.
    if (m.vertices.empty()) return why = "it has no vertices", false;
    if (m.indices.size() % 3 != 0) return why = "its index count is not a multiple of 3", false;
    for (int i : m.indices)
        if (i < 0 || static_cast<size_t>(i) >= m.vertices.size()) return why = "an index is out of range", false;
    for (const Vector3& v : m.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return why = "a vertex is not finite", false;
    return true;
}

// One tree per mesh data, reused by every collider that shares it while any shape holds it.
std::vector<std::pair<std::weak_ptr<const PhysicsMeshData>, std::weak_ptr<TriangleMesh>>> cache;
const ClassState resetCache{[] { cache.clear(); }};

std::shared_ptr<TriangleMesh> TreeFor(const std::shared_ptr<const PhysicsMeshData>& data) {
    // An entry is useful only while both its data and its tree live, so dead ones are dropped
    // before the search.
    std::erase_if(cache, [](const auto& e) { return e.first.expired() || e.second.expired(); });
    for (auto& [d, t] : cache)
        if (d.lock() == data)
            if (auto tree = t.lock()) return tree;
    auto tree = std::make_shared<TriangleMesh>();
    // Bullet keeps raw pointers into these vectors rather than copying them, so both must be
    // complete before the addresses are taken below and must not be resized afterwards.
    tree->vertices.reserve(data->vertices.size() * 3);
    for (const Vector3& v : data->vertices) tree->vertices.insert(tree->vertices.end(), {v.x, v.y, v.z});
    tree->indices = data->indices;
    btIndexedMesh part;
    // Three indices make one triangle, so 12 indices give 4 triangles. The strides are the byte
    // sizes of one triangle and one vertex in the packed arrays.
    part.m_numTriangles = static_cast<int>(tree->indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(tree->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(data->vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(tree->vertices.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    tree->array = std::make_unique<btTriangleIndexVertexArray>();
    tree->array->addIndexedMesh(part, PHY_INTEGER);
    // The two flags ask for quantized bounds and for the tree to be built right away, which is the
    // cost that sharing saves.
    tree->bvh = std::make_unique<btBvhTriangleMeshShape>(tree->array.get(), true, true);
    cache.emplace_back(data, tree);
    return tree;
}
}  // namespace

MeshCollider::~MeshCollider() = default;

void MeshCollider::SetSharedMesh(std::shared_ptr<const PhysicsMeshData> mesh) { mesh_ = std::move(mesh); }

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(const Vector3& scale) const {
    if (!mesh_) return nullptr;
    std::string why;
    if (!Valid(*mesh_, why)) {
        Debug::LogError("MeshCollider on '" + name() + "': the mesh is unusable (" + why + ")");
        return nullptr;
    }
    if (convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // The scale goes straight into the points, so a hull belongs to one scale and is not
        // cached. Passing false puts off the bounds update, which recalcLocalAabb then does once
        // for all points.
        for (const Vector3& v : mesh_->vertices)
            hull->addPoint(btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z), false);
        hull->recalcLocalAabb();
        return hull;
    }
    if (mesh_->indices.empty()) {
        Debug::LogError("MeshCollider on '" + name() + "': a triangle mesh needs triangles");
        return nullptr;
    }
    // The tree holds unscaled vertices and the wrapper shape applies the scale, so colliders of
    // different scales can share it.
    auto tree = TreeFor(mesh_);
    btVector3 s(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    return std::make_unique<SharedScaledMeshShape>(std::move(tree), s);
}

std::uint64_t MeshCollider::ConfigHash() const {
    // Only the mesh's address and the convex flag are hashed. Editing the arrays in place would go
    // unnoticed, and new data needs a new object.
    auto p = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(mesh_.get()));
    return (p * 1099511628211ull) ^ (convex ? 1u : 0u);
}

float MeshCollider::Volume(const Vector3& scale) const {
    if (!mesh_ || mesh_->vertices.empty()) return 0.f;
    Vector3 mn = mesh_->vertices[0], mx = mn;
    for (const Vector3& v : mesh_->vertices) mn = Vector3::Min(mn, v), mx = Vector3::Max(mx, v);
    // This is the volume of the scaled bounding box, not of the mesh itself. Extents of (2, 1, 1)
    // at scale (1, 3, 1) give 6, and a flat mesh lying in an axis plane gives 0.
    Vector3 d = Vector3::Scale(mx - mn, scale);
    return std::fabs(d.x * d.y * d.z);
}

}  // namespace engine
