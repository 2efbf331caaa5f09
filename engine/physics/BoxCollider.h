#pragma once
// A box collider: `size` in the object's local units, centred at `center`.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size = Vector3::one();

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const Vector3& scale) const override;
    Vector3 ShapeCenter() const override { return center; }
    std::uint64_t ConfigHash() const override;
    float Volume(const Vector3& scale) const override;
};

}  // namespace engine
