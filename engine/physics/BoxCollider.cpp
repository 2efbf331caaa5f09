/*
 * Turns a box's size and the object's scale into a Bullet box shape. MakeShape sets the margin
 * from the floored half extents, while Volume works from the unfloored sizes and can be zero.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/data/FieldCodec.h"
#include "engine/physics/BulletMath.h"

namespace engine {

ENGINE_COMPONENT(BoxCollider, Collider) {
    ENGINE_FIELD(center);
    ENGINE_FIELD(size);
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(const Vector3& scale) const {
    Vector3 half(std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f,
                 std::fabs(size.z * scale.z) * 0.5f);
    // The floor keeps a zero size or scale from giving a box without thickness.
    half = Vector3::Max(half, Vector3(1e-4f, 1e-4f, 1e-4f));
    auto box = std::make_unique<btBoxShape>(physics_detail::ToBt(half));
    // Bullet keeps the margin inside the box; thin boxes need a thinner margin.
    float margin = std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z}));
    // A smallest half extent of 0.5 gives 0.04, one of 0.02 gives 0.01.
    box->setMargin(margin);
    return box;
}

std::uint64_t BoxCollider::ConfigHash() const {
    return HashFloats({center.x, center.y, center.z, size.x, size.y, size.z});
}

float BoxCollider::Volume(const Vector3& scale) const {
    return std::fabs(size.x * scale.x * size.y * scale.y * size.z * scale.z);
}

}  // namespace engine
