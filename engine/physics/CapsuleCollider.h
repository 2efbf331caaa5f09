#pragma once
// A capsule collider along the local X (direction 0), Y (1, the default) or Z (2) axis.
// `height` is the full length including both caps; a height below twice the radius gives a sphere.

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.f;
    int direction = 1;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
    Vector3 ShapeCenter() const override { return center; }
    std::uint64_t ConfigHash() const override;
    float Volume(const Vector3& scale) const override;
};

}  // namespace engine
