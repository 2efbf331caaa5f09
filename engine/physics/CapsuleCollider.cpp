/*
 * Builds a Bullet capsule along one local axis. MakeShape and Volume both go through Dimensions,
 * so shape and volume agree on the scaled sizes.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/data/FieldCodec.h"

namespace engine {

ENGINE_COMPONENT(CapsuleCollider, Collider) {
    ENGINE_FIELD(center);
    ENGINE_FIELD(radius);
    ENGINE_FIELD(height);
    ENGINE_FIELD(direction);
}

namespace {
// Scaled radius and full height of the capsule along its axis.
void Dimensions(const CapsuleCollider& c, const Vector3& s, float& radius, float& height) {
    // Out-of-range directions are clamped, so 5 acts as 2; MakeShape clamps the same way.
    int axis = std::clamp(c.direction, 0, 2);
    float a = std::fabs(s[axis]);
    float r = 0.f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) r = std::max(r, std::fabs(s[i]));
    // The larger cross-axis scale sets the radius. Radius 0.5 and height 2 along Y at scale (2, 3,
    // 1) give radius 1 and height 6.
    radius = std::max(1e-4f, std::fabs(c.radius) * r);
    height = std::max(2.f * radius, std::fabs(c.height) * a);
}
}  // namespace

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(const Vector3& scale) const {
    float r, h;
    Dimensions(*this, scale, r, h);
    // Bullet takes the length between the cap centres; Dimensions keeps it from going negative.
    float cylinder = h - 2.f * r;
    switch (std::clamp(direction, 0, 2)) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default: return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

std::uint64_t CapsuleCollider::ConfigHash() const {
    return HashFloats({center.x, center.y, center.z, radius, height, static_cast<float>(direction)});
}

float CapsuleCollider::Volume(const Vector3& scale) const {
    float r, h;
    Dimensions(*this, scale, r, h);
    return Mathf::PI * r * r * (h - 2.f * r) + 4.f / 3.f * Mathf::PI * r * r * r;
}

}  // namespace engine
