/*
 * Ties a collider's enabled state to its registration in the physics world and answers which body
 * it belongs to and what space it covers. SetEnabled leads through the runtime to OnEnable or
 * OnDisable, which register and unregister it.
 */
#include "engine/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

ENGINE_COMPONENT(Collider, Component) { Collider::DeclareFields(type); }

void Collider::DeclareFields(TypeInfo& type) {
    // enabled_ is private, so its member pointer is taken inside a member function.
    type.Field("enabled", &Collider::enabled_);
    type.Field("isTrigger", &Collider::isTrigger);
}

Collider::Collider() = default;

Collider::~Collider() {
    // Normally OnDisable has taken it out already; this covers teardown paths without hooks.
    if (registered_)
        if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(this);
}

void Collider::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The runtime runs OnEnable (which files the collider) or OnDisable (which takes it out).
    if (Runtime::Exists()) Runtime::Current().RefreshComponentEnabled(this);
}

void Collider::OnEnable() {
    // The collider's own flag is checked again here, so a disabled collider stays unregistered
    // even if the hook runs.
    if (enabled_) PhysicsWorld::Get().Register(this);
}

void Collider::OnDisable() {
    if (registered_)
        if (PhysicsWorld* w = PhysicsWorld::Find()) w->Unregister(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (registered_) return owner_;
    // Not filed yet: the body it will join.
    for (GameObject* o = gameObject(); o; o = o->parentObject()) {
        // The search starts at the collider's own object, so the nearest body wins over one
        // further up.
        if (auto* b = o->GetComponent<Rigidbody>()) return b;
    }
    return nullptr;
}

Bounds Collider::bounds() const {
    Transform* t = transform();
    if (!t) return {};
    Vector3 c = t->TransformPoint(ShapeCenter());
    if (!shape_ || !registered_) return Bounds(c, Vector3::zero());
    btVector3 mn, mx;
    // The shape already includes the scale and is centred at the origin, so only the rotation and
    // the world centre are applied.
    shape_->getAabb(physics_detail::MakeTransform(t->rotation(), c), mn, mx);
    Bounds b;
    b.SetMinMax(physics_detail::FromBt(mn), physics_detail::FromBt(mx));
    return b;
}

std::uint64_t Collider::HashFloats(std::initializer_list<float> values) {
    std::uint64_t h = 1469598103934665603ull;
    for (float f : values) {
        std::uint32_t bits;
        // Hashes the bit patterns, so 0 and -0 count as different values.
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

}  // namespace engine
