#pragma once
// A sphere collider. The radius is scaled by the largest component of the object's scale.

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
    Vector3 ShapeCenter() const override { return center; }
    std::uint64_t ConfigHash() const override;
    float Volume(const Vector3& scale) const override;
};

}  // namespace engine
