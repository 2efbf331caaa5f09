/*
 * Gives the physics code a sphere's shape, volume and settings hash; shape and volume share
 * ScaledRadius, so they agree at any scale.
 */
#include "engine/physics/SphereCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/data/FieldCodec.h"

namespace engine {

ENGINE_COMPONENT(SphereCollider, Collider) {
    ENGINE_FIELD(center);
    ENGINE_FIELD(radius);
}

namespace {
// Absolute values let mirrored scales work: radius 0.5 at scale (1, -3, 2) gives 1.5. The floor
// keeps a zero radius or scale from collapsing the sphere.
float ScaledRadius(float radius, const Vector3& s) {
    float k = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return std::max(1e-4f, std::fabs(radius) * k);
}
}  // namespace

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(const Vector3& scale) const {
    return std::make_unique<btSphereShape>(ScaledRadius(radius, scale));
}

std::uint64_t SphereCollider::ConfigHash() const { return HashFloats({center.x, center.y, center.z, radius}); }

float SphereCollider::Volume(const Vector3& scale) const {
    float r = ScaledRadius(radius, scale);
    return 4.f / 3.f * Mathf::PI * r * r * r;
}

}  // namespace engine
