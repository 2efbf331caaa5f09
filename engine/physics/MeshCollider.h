#pragma once
// A collider made from a triangle mesh. With `convex` set the collider is the convex hull of
// the vertices and may move with a dynamic body; otherwise it is a static triangle mesh (on a
// body it is only allowed when the body is kinematic, and it is left out of dynamic bodies).
//
// The mesh is given as plain arrays; colliders that share one share its triangle tree.
// The mesh data must not change once given to a collider: hand over a new one instead.

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

struct PhysicsMeshData {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
};

class MeshCollider : public Collider {
public:
    ~MeshCollider() override;

    bool convex = false;

    const std::shared_ptr<const PhysicsMeshData>& sharedMesh() const { return mesh_; }
    // Takes effect at the next physics step or query.
    void SetSharedMesh(std::shared_ptr<const PhysicsMeshData> mesh);

    static void DeclareFields(TypeInfo& type);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
    Vector3 ShapeCenter() const override { return Vector3::zero(); }
    std::uint64_t ConfigHash() const override;
    float Volume(const Vector3& scale) const override;

private:
    std::shared_ptr<const PhysicsMeshData> mesh_;
};

}  // namespace engine
